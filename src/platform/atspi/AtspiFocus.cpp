/*
 * Follows the keyboard focus over the accessibility bus and remembers, for each bus connection,
 * the role of the object that last gained it. A worker thread makes the blocking connection; when
 * it is done, listen() subscribes to the signals and registers for focus events. Each gained focus
 * then sends asynchronous requests for the role and, once per connection, for the process id. The
 * answers fill clients_, which focusedRole() searches without waiting for the bus, so it can only
 * report what has already arrived.
 */
#include "platform/atspi/AtspiFocus.h"

#include "platform/runtime/Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QtConcurrent/QtConcurrentRun>

namespace platform::atspi {

namespace {

// Qt keeps connections by name for the whole process, which is how the connection opened on the
// worker thread is found again by bus().
const QString connectionName = QStringLiteral("vendrigal-accessibility-bus");
const QString focusedState = QStringLiteral("focused");
// No answer takes the program longer than this: an application that does not answer in time keeps the
// role it had.
constexpr int callTimeoutMs = 1000;

// Asks the session bus where the accessibility bus is and connects to it; the error, or nothing. Both
// calls block, so this runs on a worker thread.
QString connectToAccessibilityBus()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return QStringLiteral("no session bus");
    const QDBusMessage reply = session.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, callTimeoutMs * 2);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return reply.errorMessage();
    const QDBusConnection bus = QDBusConnection::connectToBus(reply.arguments().value(0).toString(), connectionName);
    if (bus.isConnected())
        return {};
    const QString error = bus.lastError().message();
    // Frees the name, which would otherwise stay taken by the failed connection.
    QDBusConnection::disconnectFromBus(connectionName);
    return error.isEmpty() ? QStringLiteral("no connection") : error;
}

} // namespace

AtspiFocus::AtspiFocus()
{
    // Connected before the future is set, so a quick finish is not missed. The watcher reports on
    // the thread of this object, which keeps listen() off the worker thread.
    connect(&connecting_, &QFutureWatcher<QString>::finished, this, [this] {
        const QString error = connecting_.result();
        if (error.isEmpty())
            listen();
        else
            Log::line(QStringLiteral("[AccessibleFocus] No accessibility bus (") + error
                      + QStringLiteral("); terminals are told by their windows alone"));
    });
    connecting_.setFuture(QtConcurrent::run(connectToAccessibilityBus));
}

AtspiFocus::~AtspiFocus()
{
    if (listening_)
        QDBusConnection::disconnectFromBus(connectionName);
}

QDBusConnection AtspiFocus::bus()
{
    return QDBusConnection(connectionName);
}

void AtspiFocus::listen()
{
    // Tells the destructor that there is a connection to close, and lets stateChanged() act on
    // signals.
    listening_ = true;
    QDBusConnection connection = bus();
    // The empty service and path match any sender, and the argument list lets through only signals
    // whose first argument is "focused". Both subscriptions come before the registration below, so
    // the first events it brings already have a receiver.
    connection.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                       {focusedState}, QString(), this, SLOT(stateChanged(QDBusMessage)));
    connection.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                       SLOT(nameOwnerChanged(QString, QString, QString)));
    // The applications send their focus events once a listener has asked the registry for them.
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    registration << QStringLiteral("object:state-changed:focused") << QStringList() << QString();
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(registration, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (call->isError())
            Log::line(QStringLiteral("[AccessibleFocus] The accessibility registry refused the focus events: ")
                      + call->error().message());
        else
            Log::line(QStringLiteral("[AccessibleFocus] Following the keyboard focus on the accessibility bus"));
    });
}

void AtspiFocus::stateChanged(const QDBusMessage& message)
{
    // StateChanged(state, gained, ...): only a gained focus counts. A lost one is followed by the gain of
    // the next object, or by the same object's gain when its window is active again.
    const QList<QVariant> arguments = message.arguments();
    if (!listening_ || arguments.value(0).toString() != focusedState || arguments.value(1).toInt() != 1)
        return;
    const QString client = message.service();
    // Numbers the focus gains across all clients, so that answers arriving out of order can still
    // be ranked.
    const quint64 event = ++events_;
    // Creates the entry if it is new. The answers below only look it up, so one that comes after
    // the client has left the bus does not bring the entry back.
    clients_[client];
    askPid(client);
    const QDBusMessage call = QDBusMessage::createMethodCall(client, message.path(), QStringLiteral("org.a11y.atspi.Accessible"),
                                                             QStringLiteral("GetRoleName"));
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, callTimeoutMs), this);
    // Captures the client's name and not a pointer to its entry, because the hash may move or drop
    // entries before the answer comes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, client, event](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<QString> role = *answer;
        const auto it = clients_.find(client);
        // Drops an answer that a later one has overtaken: if events 5 and 6 are asked about and 6
        // is answered first, the entry holds 6, and the answer for 5 is ignored since 6 > 5.
        if (role.isError() || it == clients_.end() || it->event > event)
            return;
        it->role = role.value();
        it->event = event;
    });
}

void AtspiFocus::askPid(const QString& client)
{
    Client& known = clients_[client];
    if (known.pidAsked)
        return;
    // Set when asking and not when answered, so a burst of focus events sends one request.
    known.pidAsked = true;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("GetConnectionUnixProcessID"));
    call << client;
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, client](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<uint> pid = *answer;
        const auto it = clients_.find(client);
        if (!pid.isError() && it != clients_.end())
            it->pid = pid.value();
    });
}

void AtspiFocus::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
{
    // An empty new owner means that the name has left the bus. Names that never sent a focus event
    // are not in clients_, and removing them does nothing.
    if (newOwner.isEmpty())
        clients_.remove(name);
}

// One process may hold several bus connections, so the matching client with the highest event
// number wins. Clients whose role or process id has not arrived yet are passed over; with none
// left the answer is nullopt, and the caller has to rely on other clues.
std::optional<QString> AtspiFocus::focusedRole(qint64 pid)
{
    const Client* latest = nullptr;
    for (const Client& client : std::as_const(clients_))
        if (client.pid == pid && !client.role.isEmpty() && (!latest || client.event > latest->event))
            latest = &client;
    if (!latest)
        return std::nullopt;
    return latest->role;
}

} // namespace platform::atspi
