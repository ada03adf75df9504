#pragma once

#include "account/SmartBearerToken.h"
#include "sources/SmartSource.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class SmartSourceManager;

// Short AI titles for Smart Sources: two seconds after it is asked, it sends the source (as stored when
// asked) to the AI proxy and stores the title the model gives. One fixed model, no retry; every failure
// is one log line and the source keeps its title. The token is chosen afresh for every title and never
// logged. Main thread only.
class SmartSourceTitleGenerator {
public:
    static constexpr const char* model = "gpt-5-mini";
    static constexpr std::chrono::milliseconds generationDelay{2000};
    static constexpr std::chrono::milliseconds requestTimeout{60000};
    // How much of a source's text the prompt carries.
    static constexpr qsizetype promptTextLength = 6000;

    // Resolves the proxy address now; sends nothing. `network` must outlive the generator.
    SmartSourceTitleGenerator(SmartSourceManager& store, QNetworkAccessManager& network,
                              StoredTokenReader readStoredToken, std::chrono::milliseconds timeout = requestTimeout);

    QUrl proxyURL() const { return proxyURL_; }

    // Asks for a title of the stored source with the id and returns at once; nothing happens when no
    // such source is stored.
    void generateAndApplyTitle(const QUuid& id);
    // One title request for the source; throws TitleError, SmartServiceDecodingError or
    // SmartServiceTransportError.
    QCoro::Task<QString> generateTitle(SmartSource source);
    // The user message for a source.
    static QString titlePrompt(const SmartSource& source);

    // How a title is asked for: generateTitle; tests of the callers put a stand-in here.
    std::function<QCoro::Task<QString>(SmartSource)> requestTitle;

private:
    QCoro::Task<> generateAndApply(QUuid id, SmartSource source);

    SmartSourceManager& store_;
    QNetworkAccessManager& network_;
    StoredTokenReader readStoredToken_;
    std::chrono::milliseconds timeout_;
    QUrl proxyURL_;
    // Lets a title that comes after the generator is gone go unapplied.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
