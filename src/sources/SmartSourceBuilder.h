#pragma once

#include "sources/SmartSource.h"
#include "sources/SmartSourceServices.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

// Makes the Smart Sources a capture adds: a text source from captured text, and a placeholder URL
// source that stands in for a page until its content is fetched.
class SmartSourceBuilder {
public:
    // A new text source of the (normalized) text: its title, a one-line preview of at most 180
    // characters and the text itself.
    static SmartSource textSource(const QString& normalized);
    // A new URL source for the address, titled after its host, whose text says the page is not fetched yet.
    static SmartSource urlPlaceholder(const QUrl& url);
    // The one web address a text consists of: exactly one link, http or https with a host, and fewer
    // than 12 other characters around it.
    static std::optional<QUrl> standaloneURL(const QString& text);
    // Fetches the page of a placeholder in the store, merges it in and asks for a title; when the page
    // cannot be fetched the placeholder stays, with a log line that begins with `logTag` ("[SmartCapture] ").
    // The store and the fetch cache must outlive the fetch.
    static QCoro::Task<> fetchPlaceholderContent(SmartSourceServices sources, QUrl url, QUuid placeholderID,
                                                 QString logTag);
};
