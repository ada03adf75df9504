#pragma once

#include <QString>

// Takes a secret out of text that came from a peer, in every form a body can carry it: as written,
// JSON-escaped (\uXXXX for any of its characters, \/, \\ and \"), percent-encoded, or written with
// numeric HTML character references (with or without their closing ';'), each character in any of these
// forms, and with characters that show nothing (zero-width characters, soft hyphens, direction marks,
// in any of these forms too) between its characters. A service may echo the token it was sent, in an
// error, a title or a message; such text is logged, stored and shown. One scan of the text per pass,
// whatever the secret's length.
class SecretRedaction {
public:
    SecretRedaction() = delete;

    static constexpr const char* defaultMark = "[token]";

    // The text with every occurrence of the secret replaced by a mark, until none is left (taking one
    // out must not join the text around it into another); the text itself when the secret is empty.
    // The mark is `mark` unless it could itself make up part of the secret with the text beside it;
    // another visible mark stands in then.
    static QString redacted(const QString& text, const QString& secret, const QString& mark = defaultMark);
    // Whether the text holds the secret and nothing else but white space.
    static bool holdsNothingElse(const QString& text, const QString& secret);

private:
    // The text redacted, and the mark that stands for the secret in it.
    static QString redacted(const QString& text, const QString& secret, const QString& mark, QString& chosenMark);
};
