#pragma once

#include "platform/AccessibleFocus.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <optional>

class QDBusConnection;
class QDBusMessage;

namespace platform::atspi {

// Follows the keyboard focus in the other applications of the session through the accessibility bus
// (AT-SPI): it asks the registry for the applications' focus events, and keeps, per application, the role
// of the object that last took the focus. The bus's address comes from the session bus; every call is
// asynchronous and bounded, and the connection is made off the GUI thread, so a bus that does not answer
// never holds the program up. Without a session bus or an accessibility bus it says so once and knows
// nothing.
class AtspiFocus final : public QObject, public AccessibleFocus {
    Q_OBJECT
public:
    AtspiFocus();
    ~AtspiFocus() override;

    std::optional<QString> focusedRole(qint64 pid) override;

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    // An application on the bus, by its unique connection name.
    struct Client {
        qint64 pid = 0;
        bool pidAsked = false;
        QString role;
        // Which focus event the role comes from: a later one wins over an earlier one answered late.
        quint64 event = 0;
    };

    void listen();
    static QDBusConnection bus();
    void askPid(const QString& client);

    // Connected to the accessibility bus and following the focus.
    bool listening_ = false;
    // The connection being made: its error, or nothing.
    QFutureWatcher<QString> connecting_;
    QHash<QString, Client> clients_;
    quint64 events_ = 0;
};

} // namespace platform::atspi
