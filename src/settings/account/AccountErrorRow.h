#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

// The error row that the Account and Billing cards share: a divider, then the orange warning sign and
// the message (at most two lines).
class AccountErrorRow : public QWidget {
    Q_OBJECT

public:
    explicit AccountErrorRow(QWidget* parent = nullptr);

    // Shown only with a message.
    void setMessage(const std::optional<QString>& message);
    QString message() const;

private:
    QLabel* label_ = nullptr;
};
