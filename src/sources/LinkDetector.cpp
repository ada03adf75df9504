/*
 * Scans a text for links by cutting it at white space and testing each word on its own, so a word
 * yields at most one link. The scan hands the bounds of a word to linkInWord, which trims them and
 * tries the forms in a fixed order: a scheme with "://", a mailto address, a bare e-mail address,
 * then a host without a scheme. The helpers share no changing state; they pass offsets into the
 * original text along, so a result's start and length fit the text the caller gave.
 */
#include "sources/LinkDetector.h"

#include <QSet>
#include <optional>

namespace {

// Top-level domains accepted for a host written without a scheme. A closed list keeps ordinary words
// joined by a full stop ("end.Then", "e.g.") from reading as hosts.
const QSet<QString>& knownTopLevelDomains()
{
    static const QSet<QString> domains = {
        // generic
        "com", "org", "net", "edu", "gov", "mil", "int", "info", "biz", "name", "pro", "app", "dev", "page",
        "io", "ai", "co", "me", "tv", "ly", "gg", "to", "fm", "so", "sh", "xyz", "online", "site", "tech",
        "store", "blog", "cloud", "news", "shop", "wiki", "live", "media", "agency", "design",
        // country codes
        "uk", "de", "fr", "jp", "cn", "ru", "br", "in", "it", "es", "nl", "au", "ca", "ch", "se", "no",
        "dk", "fi", "pl", "be", "at", "cz", "us", "eu", "nz", "ie", "kr", "mx", "ar", "za", "tw", "hk",
        "sg", "il", "tr", "gr", "pt", "hu", "ro", "ua", "vn", "id", "my", "th", "ph", "cl", "sk", "si",
        "lt", "lv", "ee", "is", "lu", "hr", "rs", "bg", "pk", "ng", "ke", "eg", "sa", "ae", "cc",
    };
    return domains;
}

bool isSchemeChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.';
}

bool isHostLabel(const QString& label)
{
    // An empty label comes from a leading, doubled or trailing dot, so "a..com" fails here.
    if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    for (QChar c : label)
        if (!c.isLetterOrNumber() && c != u'-')
            return false;
    return true;
}

// "example.com", "www.example.co.uk": dot-separated labels ending in a known top-level domain.
bool isPlainHost(const QString& host)
{
    // A single label such as "localhost" does not count as a host; "1.5" has two labels but fails
    // on its last one, "5".
    const QStringList labels = host.split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels)
        if (!isHostLabel(label))
            return false;
    return knownTopLevelDomains().contains(labels.last().toLower());
}

bool isEmailAddress(const QString& text)
{
    const qsizetype at = text.indexOf(u'@');
    // Covers a missing @ (-1) and one with nothing in front of it (0).
    if (at <= 0 || text.indexOf(u'@', at + 1) >= 0)
        return false;
    for (QChar c : QStringView(text).left(at))
        if (!c.isLetterOrNumber() && !QStringLiteral("._%+-").contains(c))
            return false;
    return isPlainHost(text.mid(at + 1));
}

// Drops the punctuation around a word that belongs to the sentence, not to a link: opening marks in
// front, and closing marks behind (a closing bracket stays when the word opened it).
std::pair<qsizetype, qsizetype> trimPunctuation(const QString& text, qsizetype begin, qsizetype end)
{
    static const QString leading = QStringLiteral("([{<\"'");
    static const QString trailing = QStringLiteral(".,;:!?\"'>");
    // Opening marks go first, because the bracket count below must see only what is left:
    // "(example.com)." loses "(", then ".", then ")", as 0 opening brackets face 1 closing.
    while (begin < end && leading.contains(text[begin]))
        ++begin;
    while (end > begin) {
        const QChar last = text[end - 1];
        // Counted afresh in each pass, since end has moved: "a_(b))" loses one bracket at 1
        // against 2 and keeps the other at 1 against 1.
        const QStringView word(text.constData() + begin, end - begin);
        const bool unbalanced = (last == u')' && word.count(u'(') < word.count(u')'))
            || (last == u']' && word.count(u'[') < word.count(u']'))
            || (last == u'}' && word.count(u'{') < word.count(u'}'));
        if (!trailing.contains(last) && !unbalanced)
            break;
        --end;
    }
    return {begin, end};
}

std::optional<DetectedLink> linkInWord(const QString& text, qsizetype wordBegin, qsizetype wordEnd)
{
    const auto [begin, end] = trimPunctuation(text, wordBegin, wordEnd);
    if (begin >= end)
        return std::nullopt;
    const QString word = text.mid(begin, end - begin);

    const qsizetype separator = word.indexOf(QStringLiteral("://"));
    if (separator > 0) {
        qsizetype schemeStart = separator;
        while (schemeStart > 0 && isSchemeChar(word[schemeStart - 1]))
            --schemeStart;
        while (schemeStart < separator && !word[schemeStart].isLetter())
            ++schemeStart;
        // Without a scheme, or with nothing behind "://", the word is given up and not tried as a
        // host.
        if (schemeStart == separator || separator + 3 >= word.size())
            return std::nullopt;
        const QString link = word.mid(schemeStart);
        // An address that strict parsing rejects is still returned, with an invalid url, so
        // callers must test isValid.
        return DetectedLink{begin + schemeStart, link.size(), QUrl(link, QUrl::StrictMode)};
    }
    if (word.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive) && isEmailAddress(word.mid(7)))
        return DetectedLink{begin, word.size(), QUrl(word, QUrl::StrictMode)};
    if (isEmailAddress(word))
        return DetectedLink{begin, word.size(), QUrl(QStringLiteral("mailto:") + word, QUrl::StrictMode)};

    // The host ends at the first path, query, fragment or port mark: "example.com:8080/a" is
    // judged by "example.com", yet the whole word becomes the link.
    qsizetype hostEnd = 0;
    while (hostEnd < word.size() && !QStringLiteral("/?#:").contains(word[hostEnd]))
        ++hostEnd;
    if (isPlainHost(word.left(hostEnd)))
        return DetectedLink{begin, word.size(), QUrl(QStringLiteral("http://") + word, QUrl::StrictMode)};
    return std::nullopt;
}

} // namespace

QList<DetectedLink> LinkDetector::links(const QString& text)
{
    QList<DetectedLink> found;
    qsizetype position = 0;
    while (position < text.size()) {
        while (position < text.size() && text[position].isSpace())
            ++position;
        const qsizetype wordBegin = position;
        while (position < text.size() && !text[position].isSpace())
            ++position;
        // White space at the end of the text leaves an empty word here, which gives no link.
        if (auto link = linkInWord(text, wordBegin, position))
            found.append(*link);
    }
    return found;
}
