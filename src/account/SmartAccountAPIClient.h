#pragma once

#include "account/SmartAccountInfo.h"
#include "account/SmartOTPResponse.h"
#include "account/SmartVerifyResponse.h"
#include "common/WaitScope.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

// The client of the Smart account service: two sign-in calls without a token and four calls with the
// caller's bearer token. Every call throws SmartAccountAPIError on failure and keeps nothing between
// calls; calls may run at the same time. Addresses come from SmartServiceEndpoints, read anew for every
// call; no call follows a redirect out of the service's origin. Lives on the main thread, and its
// calls never block it.
class SmartAccountAPIClient {
public:
    static constexpr auto requestOTPPath = "/api/smart/request-otp";
    static constexpr auto verifyOTPPath = "/api/smart/verify-otp";
    static constexpr auto accountPath = "/api/smart/account";
    static constexpr auto billingPortalPath = "/api/smart/billing-portal";
    static constexpr auto emailChangeRequestPath = "/api/smart/account/email/request";
    static constexpr auto emailChangeConfirmPath = "/api/smart/account/email/confirm";

    struct Timeouts {
        // Without any data moving for this long a call fails.
        std::chrono::milliseconds request{60000};
        // No call lasts longer than this.
        std::chrono::milliseconds resource{20000};
    };

    SmartAccountAPIClient();
    explicit SmartAccountAPIClient(Timeouts timeouts);
    virtual ~SmartAccountAPIClient();

    // The e-mail goes trimmed and in lower case, the code trimmed. Both return the decoded answer
    // whatever its "ok" says.
    virtual QCoro::Task<SmartOTPResponse> requestOTP(QString email);
    virtual QCoro::Task<SmartVerifyResponse> verifyOTP(QString email, QString otp);
    // The token goes exactly as given.
    virtual QCoro::Task<SmartAccountInfo> accountInfo(QString token);
    virtual QCoro::Task<QUrl> billingPortalURL(QString token);
    virtual QCoro::Task<void> requestEmailChange(QString token, QString email);
    // The confirmed address, as the service returns it.
    virtual QCoro::Task<QString> confirmEmailChange(QString token, QString email, QString otp);

private:
    struct Response {
        int status = 0;
        QByteArray body;
    };
    enum class Method { get, post };

    QCoro::Task<Response> send(QString path, Method method, std::optional<QString> token, QByteArray body);

    Timeouts timeouts_;
    std::unique_ptr<QNetworkAccessManager> network_;
    // Last, so that it goes first: the calls still waiting end while the network stands.
    WaitScope waits_;
};
