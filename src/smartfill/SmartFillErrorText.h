#pragma once

#include <QString>
#include <exception>

// A Smart Fill failure written as text for a log line: the description its type carries, else what()
// says, else "unknown error".
QString smartFillErrorText(const std::exception_ptr& error);
