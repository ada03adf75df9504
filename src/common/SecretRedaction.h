#pragma once

#include <QString>

// Takes a secret out of text that came from a peer, in every form a body can carry it: as written,
// JSON-escaped (\uXXXX for any of its characters, \/ for a slash), percent-encoded, or written with
// HTML character references, each character in any of these forms. A service may echo the token it was
// sent, in an error, a title or a message; such text is logged, stored and shown.
class SecretRedaction {
public:
    SecretRedaction() = delete;

    // The text with every occurrence of the secret replaced; the text itself when the secret is empty.
    static QString redacted(const QString& text, const QString& secret,
                            const QString& replacement = QStringLiteral("[token]"));
};
