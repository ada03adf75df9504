#pragma once

#include "sources/pages/URLContentFetcher.h"
#include "support/FakeHttpServer.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace testsupport {

// Serves pages on the local test server and fetches them as URL sources, read on a pool of its own.
class PageServer {
public:
    // Serves the body under a fresh path and returns the path.
    QByteArray serve(HttpReply reply)
    {
        const QByteArray path = "/page" + QByteArray::number(++pages_);
        server.setReply("GET", path, std::move(reply));
        return path;
    }
    QUrl url(const QByteArray& path) const { return server.url(QString::fromLatin1(path)); }

    std::optional<SmartSource> fetch(const QByteArray& path, PageFetchLimits limits = {})
    {
        return QCoro::waitFor(URLContentFetcher::fetchSmartSource(url(path), descriptors, pool, limits));
    }
    std::optional<SmartSource> fetchPage(const QByteArray& body, const QByteArray& contentType = "text/html; charset=utf-8")
    {
        return fetch(serve(HttpReply::ok(body, contentType)));
    }

    FakeHttpServer server;
    platform::DescriptorBudget descriptors;
    PageWorkPool pool{PageWorkPool::Options{}};

private:
    int pages_ = 0;
};

// The lines of one section of a page's raw text ("Structured page data:", ...), without its heading.
inline QStringList sectionLines(const QString& rawText, const QString& heading)
{
    for (const QString& section : rawText.split(QStringLiteral("\n\n"))) {
        if (section.startsWith(heading + u'\n'))
            return section.mid(heading.size() + 1).split(u'\n');
    }
    return {};
}

// The visible text section of a page's raw text, blank lines and all; empty when there is none.
inline QString visibleSection(const QString& rawText)
{
    const QString heading = QStringLiteral("Visible page text:\n");
    const qsizetype at = rawText.indexOf(heading);
    return at < 0 ? QString() : rawText.mid(at + heading.size());
}

} // namespace testsupport
