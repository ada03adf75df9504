#pragma once

#include <QString>
#include <exception>
#include <string>

// The base of the program's own errors: each carries one description, made when it is thrown, which the
// log and the user-facing texts read; what() is the same text in UTF-8.
class DescribedError : public std::exception {
public:
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

    // The text of any error for a log line: the description of the program's own errors, what() of
    // another exception, "unknown error" for anything else.
    static QString text(const std::exception_ptr& error);

protected:
    explicit DescribedError(QString description);

private:
    QString description_;
    std::string what_;
};
