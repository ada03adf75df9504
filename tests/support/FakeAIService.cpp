/*
 * Answers chat-completions POSTs from scripts kept per model name. The constructor hooks answer()
 * to the one path on the HTTP server, and answer() reads the model from the request body and picks
 * the reply. The scripts may be set from the test's thread while the server runs on its own, so
 * mutex_ guards the three maps; the log of requests stays in the server, which requestedModels()
 * and body() read back.
 */
#include "support/FakeAIService.h"

#include <QJsonDocument>

namespace testsupport {

namespace {

// A body that is not a JSON object, or has no "model" text, gives the empty string, so scripts set
// for an empty model name answer such requests.
QString modelOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("model")).toString();
}

} // namespace

FakeAIService::FakeAIService(FakeHttpServer::Threading threading)
    : server_(threading)
{
    server_.setResponder("POST", path, [this](const HttpRequest& request) { return answer(request); });
}

void FakeAIService::queueReply(const QString& model, HttpReply reply)
{
    QMutexLocker lock(&mutex_);
    queued_[model].append(std::move(reply));
}

void FakeAIService::setReply(const QString& model, HttpReply reply)
{
    QMutexLocker lock(&mutex_);
    standing_.insert(model, std::move(reply));
}

void FakeAIService::setResponder(const QString& model, HttpResponder responder)
{
    QMutexLocker lock(&mutex_);
    responders_.insert(model, std::move(responder));
}

HttpReply FakeAIService::chatReply(const QString& content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
    const QJsonObject body{{QStringLiteral("id"), QStringLiteral("chatcmpl-test")},
                           {QStringLiteral("choices"), QJsonArray{choice}}};
    return HttpReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpReply FakeAIService::previewReply(const QJsonArray& items)
{
    // The items travel as JSON text inside the JSON reply: the client decodes the body, takes
    // choices[0].message.content and has to parse that text again.
    return chatReply(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson()));
}

QJsonObject FakeAIService::item(const QString& label, const QString& value, bool isEnabled)
{
    return QJsonObject{{QStringLiteral("label"), label},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("isEnabled"), isEnabled},
                       {QStringLiteral("rowOffset"), 0},
                       {QStringLiteral("columnOffset"), 0}};
}

QStringList FakeAIService::requestedModels() const
{
    QStringList models;
    for (const HttpRequest& request : server_.requests())
        models.append(modelOf(request.body));
    return models;
}

QJsonObject FakeAIService::body(qsizetype index) const
{
    // An index out of range gives a default request, and so an empty object.
    return QJsonDocument::fromJson(server_.requests().value(index).body).object();
}

HttpReply FakeAIService::answer(const HttpRequest& request)
{
    const QString model = modelOf(request.body);
    QMutexLocker lock(&mutex_);
    // takeFirst() leaves an empty list behind under the model, hence the isEmpty() test: once the
    // queue runs dry, the responder and then the standing reply take over.
    if (auto queue = queued_.find(model); queue != queued_.end() && !queue->isEmpty())
        return queue->takeFirst();
    // A responder wins over a standing reply whichever was set first. It runs with mutex_ held, so
    // it must not script this object itself.
    if (const auto responder = responders_.constFind(model); responder != responders_.cend())
        return (*responder)(request);
    if (const auto standing = standing_.constFind(model); standing != standing_.cend())
        return *standing;
    return HttpReply::withStatus(500, "no reply scripted for " + model.toUtf8());
}

} // namespace testsupport
