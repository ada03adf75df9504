#pragma once

#include "sources/SmartSource.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

class SmartSourceManager;

// How a captured text becomes a Smart Source, the same for a selection and for a screen snip: a text
// source, or for a text that is one web address a URL placeholder whose page is fetched in the
// background. Main thread only.
class SmartSourceCapture {
public:
    SmartSourceCapture() = delete;

    // The one web address a text consists of: exactly one link, http or https with a host, and fewer
    // than 12 other characters around it.
    static std::optional<QUrl> standaloneURL(const QString& text);
    // A text source of a normalised text, titled from its text, with a one-line preview of 180 characters.
    static SmartSource makeTextSource(const QString& normalized);
    // A URL source that stands for the address until its page is fetched.
    static SmartSource makeURLPlaceholder(const QUrl& url);
    // Fetches the page of a placeholder in the store, merges it in and asks for a title; when the page
    // cannot be fetched the placeholder stays, with a log line that begins with `logTag` ("[SmartCapture] ").
    // The store must outlive the fetch.
    static QCoro::Task<> fetchPlaceholderContent(SmartSourceManager& store, QUrl url, QUuid placeholderID,
                                                 QString logTag);
};
