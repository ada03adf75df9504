#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// One link found in a text: where it stands and the address it stands for.
struct DetectedLink {
    qsizetype start = 0;
    qsizetype length = 0;
    // The address, with the scheme filled in when the text had none (http for a host, mailto for an
    // e-mail address).
    QUrl url;

    bool operator==(const DetectedLink&) const = default;
};

// Finds the links a reader would see in plain text: addresses with a scheme ("https://…", "ftp://…",
// "mailto:…"), hosts written without one ("www.example.com", "example.org/path") and e-mail addresses.
// Links never contain white space; punctuation that closes a sentence is not part of a link.
class LinkDetector {
public:
    LinkDetector() = delete;

    static QList<DetectedLink> links(const QString& text);
};
