#pragma once

#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QStringList>

namespace testsupport {

// The AI proxy for tests: a loopback HTTP server that takes chat-completions POSTs at
// "/api/smart/openai-proxy", answers each by the "model" named in its body (queued replies first, then
// the standing one; 500 "no reply scripted for <model>" when there is none) and records every request.
// (or a responder's); replies may be delayed, hang or drop the connection (HttpReply). Point the program at url() through
// the proxy address setting ("VENDRIGAL_SMART_PROXY_URL").
class FakeAIService {
public:
    static constexpr const char* path = "/api/smart/openai-proxy";

    explicit FakeAIService(FakeHttpServer::Threading threading = FakeHttpServer::CallerThread);

    QUrl url() const { return server_.url(QString::fromLatin1(path)); }
    FakeHttpServer& server() { return server_; }

    void queueReply(const QString& model, HttpReply reply);
    void setReply(const QString& model, HttpReply reply);
    // Answers the requests for a model by looking at each (for example its "X-Vendrigal-Smart-Request-Id").
    void setResponder(const QString& model, HttpResponder responder);

    // A 200 chat reply whose first choice's message text is `content`.
    static HttpReply chatReply(const QString& content);
    // A 200 chat reply whose message text is {"items":[...]} with the given items.
    static HttpReply previewReply(const QJsonArray& items);
    // One preview item as the model writes it.
    static QJsonObject item(const QString& label, const QString& value, bool isEnabled = true);

    QList<HttpRequest> requests() const { return server_.requests(); }
    // The "model" of every request, in the order they came.
    QStringList requestedModels() const;
    // The JSON body of the request at the position.
    QJsonObject body(qsizetype index) const;

private:
    HttpReply answer(const HttpRequest& request);

    FakeHttpServer server_;
    mutable QMutex mutex_;
    QMap<QString, QList<HttpReply>> queued_;
    QMap<QString, HttpReply> standing_;
    QMap<QString, HttpResponder> responders_;
};

} // namespace testsupport
