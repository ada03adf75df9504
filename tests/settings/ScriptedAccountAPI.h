#pragma once

#include "account/SmartAccountAPIClient.h"
#include "account/SmartAccountAPIError.h"
#include "common/Cancelled.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace testsupport {

// One call to the account service that a test answers when it chooses, so that answers can come in
// any order.
class ScriptedCall : public QObject {
    Q_OBJECT

public:
    ScriptedCall(QString name, QStringList arguments)
        : name(std::move(name))
        , arguments(std::move(arguments))
    {
    }

    QString name;
    QStringList arguments;
    bool finished = false;
    std::exception_ptr error;
    std::optional<SmartOTPResponse> otp;
    std::optional<SmartVerifyResponse> verify;
    std::optional<SmartAccountInfo> info;
    std::optional<QUrl> url;
    std::optional<QString> email;

    void answer(SmartOTPResponse value) { otp = value, finish(); }
    void answer(SmartVerifyResponse value) { verify = value, finish(); }
    void answer(SmartAccountInfo value) { info = value, finish(); }
    void answer(QUrl value) { url = value, finish(); }
    void answer(QString value) { email = value, finish(); }
    void succeed() { finish(); }
    template <typename Error>
    void fail(const Error& failure)
    {
        error = std::make_exception_ptr(failure);
        finish();
    }

    // Ends a call nobody answered, as the client's end does: the waiting task goes on at once.
    void cancel()
    {
        error = std::make_exception_ptr(Cancelled());
        finished = true;
        resumeWaiting();
    }
    // Hands an answer that still waits for its turn of the event loop over now.
    void resumeWaiting()
    {
        if (std::coroutine_handle<> handle = std::exchange(waiting, {}))
            handle.resume();
    }

    // The task waiting for the answer; an answer reaches it on a later turn of the event loop.
    std::coroutine_handle<> waiting;

Q_SIGNALS:
    void done();

private:
    void finish()
    {
        finished = true;
        Q_EMIT done();
        QMetaObject::invokeMethod(this, [this] { resumeWaiting(); }, Qt::QueuedConnection);
    }
};

// The account client with every call held until the test answers it; calls are recorded in order. When the
// client goes, a call still open ends with Cancelled and an answer not yet handed over is handed over, so
// that no task is left waiting.
class ScriptedAccountAPI : public SmartAccountAPIClient {
public:
    ~ScriptedAccountAPI() override
    {
        for (const auto& call : calls)
            call->finished ? call->resumeWaiting() : call->cancel();
    }

    QCoro::Task<SmartOTPResponse> requestOTP(QString email) override
    {
        ScriptedCall* answered = co_await held(call("requestOTP", QStringList() << email));
        co_return *answered->otp;
    }
    QCoro::Task<SmartVerifyResponse> verifyOTP(QString email, QString otp) override
    {
        ScriptedCall* answered = co_await held(call("verifyOTP", QStringList() << email << otp));
        co_return *answered->verify;
    }
    QCoro::Task<SmartAccountInfo> accountInfo(QString token) override
    {
        ScriptedCall* answered = co_await held(call("accountInfo", QStringList() << token));
        co_return *answered->info;
    }
    QCoro::Task<QUrl> billingPortalURL(QString token) override
    {
        ScriptedCall* answered = co_await held(call("billingPortalURL", QStringList() << token));
        co_return *answered->url;
    }
    QCoro::Task<void> requestEmailChange(QString token, QString email) override
    {
        co_await held(call("requestEmailChange", QStringList() << token << email));
    }
    QCoro::Task<QString> confirmEmailChange(QString token, QString email, QString otp) override
    {
        ScriptedCall* answered = co_await held(call("confirmEmailChange", QStringList() << token << email << otp));
        co_return *answered->email;
    }

    // The calls not answered yet, oldest first.
    QList<ScriptedCall*> pending() const
    {
        QList<ScriptedCall*> open;
        for (const auto& call : calls)
            if (!call->finished)
                open.append(call.get());
        return open;
    }
    ScriptedCall& lastCall() { return *calls.back(); }
    QStringList names() const
    {
        QStringList list;
        for (const auto& call : calls)
            list.append(call->name);
        return list;
    }

    std::deque<std::unique_ptr<ScriptedCall>> calls;

private:
    // Records a call.
    ScriptedCall* call(const char* name, QStringList arguments)
    {
        calls.push_back(std::make_unique<ScriptedCall>(QString::fromLatin1(name), std::move(arguments)));
        return calls.back().get();
    }
    // The wait for one call's answer (QCoro copies an awaiter: it holds the call, not the handle).
    struct Answer {
        ScriptedCall* call;
        bool await_ready() const noexcept { return call->finished; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { call->waiting = handle; }
        void await_resume() const noexcept {}
    };

    // Waits for the call's answer and throws its error.
    static QCoro::Task<ScriptedCall*> held(ScriptedCall* call)
    {
        co_await Answer{call};
        if (call->error)
            std::rethrow_exception(call->error);
        co_return call;
    }
};

// Pumps the event loop until the condition holds; false when five seconds passed first.
inline bool eventually(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace testsupport
