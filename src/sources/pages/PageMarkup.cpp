/*
 * Reads a page's tags once and answers look-ups from what it kept. The constructor copies out the
 * first closed title, the naming and content attributes of the meta tags, and the JSON-LD scripts,
 * leaving character references as written. Rendering waits for a look-up: metaContent() searches
 * the kept tags in the two orders a name and its content can be written, and extractTitle()
 * renders the title. Both use the budget given to the constructor, so they can throw as well.
 */
#include "sources/pages/PageMarkup.h"

#include "sources/pages/HTMLText.h"
#include "sources/pages/MarkupTokenizer.h"

namespace {

QString text(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The start of a value that counts: a value's text longer than any field keeps is not read further.
QString valueText(std::string_view bytes)
{
    // A UTF-16 unit takes at most three bytes of UTF-8, so four bytes for each kept character are
    // more than enough. A character split by the byte cut lies past the part that left() keeps.
    return text(bytes.substr(0, size_t(PageMarkup::maxValueCharacters) * 4)).left(PageMarkup::maxValueCharacters);
}

bool isJsonLD(const MarkupToken& script)
{
    const MarkupToken::Attribute* type = script.attribute("type");
    // The length test makes the prefix test a comparison of the whole value: a type with something
    // after it, such as "application/ld+json; charset=utf-8", does not match.
    return type && type->value.size() == 19 && MarkupTokenizer::startsWithIgnoringCase(type->value, "application/ld+json");
}

// A content value as far as it is read: up to its first quote or apostrophe. Empty ones do not count.
std::optional<QString> usableContent(const QString& value)
{
    // This runs on the value before rendering: a written apostrophe cuts "Bob's shop" to "Bob",
    // while "Bob&#39;s shop" stays whole.
    qsizetype end = 0;
    while (end < value.size() && value.at(end) != u'"' && value.at(end) != u'\'')
        ++end;
    if (end == 0)
        return std::nullopt;
    return value.left(end);
}

} // namespace

PageMarkup::PageMarkup(QByteArrayView html, const WorkBudget& budget)
    : budget_(budget)
{
    MarkupTokenizer tokenizer(std::string_view(html.data(), size_t(html.size())));
    MarkupToken token;
    // The raw text of the title or JSON-LD script just read: it counts once its end tag follows.
    enum class Pending { none, titleElement, titleText, script, scriptText } pending = Pending::none;
    std::string_view pendingText;
    qsizetype jsonLDCharacters = 0;
    for (unsigned count = 1; tokenizer.next(token); ++count) {
        if (count % 4096 == 0)
            budget_.check();
        const bool isStart = token.kind == MarkupToken::Kind::startTag;
        // A start tag sets pending, the raw text after it moves pending on, and the token after
        // that decides: the matching end tag keeps the text, anything else drops it. An unclosed
        // title therefore leaves room for a later one.
        if (pending == Pending::titleText && token.kind == MarkupToken::Kind::endTag && token.name == "title")
            title_ = valueText(pendingText);
        else if (pending == Pending::scriptText && token.kind == MarkupToken::Kind::endTag && token.name == "script"
                 && jsonLDCharacters + qsizetype(pendingText.size()) <= maxJsonLDCharacters) {
            // Sizes are added up in UTF-8 bytes. A script that would pass the limit is left out
            // whole, since part of a JSON text does not parse; a smaller one after it may still
            // fit.
            jsonLDScripts_.append(text(pendingText));
            jsonLDCharacters += qsizetype(pendingText.size());
        }
        if ((pending == Pending::titleElement || pending == Pending::script) && token.kind == MarkupToken::Kind::rawText) {
            pending = pending == Pending::titleElement ? Pending::titleText : Pending::scriptText;
            pendingText = token.raw;
            continue;
        }
        pending = Pending::none;
        if (isStart && token.name == "title" && !title_)
            pending = Pending::titleElement;
        else if (isStart && token.name == "script" && isJsonLD(token))
            pending = Pending::script;
        else if (isStart && token.name == "meta" && metaTags_.size() < maxMetaTags) {
            MetaTag tag;
            for (const MarkupToken::Attribute& attribute : token.attributes) {
                const bool isContent = attribute.name.size() == 7 && MarkupTokenizer::startsWithIgnoringCase(attribute.name, "content");
                const bool isName = (attribute.name.size() == 4 && MarkupTokenizer::startsWithIgnoringCase(attribute.name, "name"))
                    || (attribute.name.size() == 8 && MarkupTokenizer::startsWithIgnoringCase(attribute.name, "property"));
                if (isContent || isName)
                    tag.append({isContent, valueText(attribute.value), {}});
            }
            // Tags with neither a name nor a content, such as a lone charset, are not kept and
            // take no place under maxMetaTags.
            if (!tag.isEmpty())
                metaTags_.append(tag);
        }
    }
}

// The first pass covers all tags before the second begins. A later <meta property="og:title"
// content="B"> therefore wins over an earlier <meta content="A" property="og:title">.
std::optional<QString> PageMarkup::metaContent(const QString& name) const
{
    for (const MetaTag& tag : metaTags_) {
        if (auto content = contentAfterName(tag, name))
            return content;
    }
    for (const MetaTag& tag : metaTags_) {
        if (auto content = contentBeforeName(tag, name))
            return content;
    }
    return std::nullopt;
}

std::optional<QString> PageMarkup::contentAfterName(const MetaTag& tag, const QString& name) const
{
    bool named = false;
    for (const MetaAttribute& attribute : tag) {
        if (!attribute.isContent)
            named = named || attribute.value.compare(name, Qt::CaseInsensitive) == 0;
        else if (named) {
            if (auto content = renderedContent(attribute))
                return content;
        }
    }
    return std::nullopt;
}

std::optional<QString> PageMarkup::contentBeforeName(const MetaTag& tag, const QString& name) const
{
    // Points at the first usable content met so far; with content="A" content="B" name="x" the
    // answer for x is A.
    const MetaAttribute* content = nullptr;
    for (const MetaAttribute& attribute : tag) {
        if (attribute.isContent)
            content = content ? content : usableContent(attribute.value) ? &attribute : nullptr;
        else if (content && attribute.value.compare(name, Qt::CaseInsensitive) == 0)
            return renderedContent(*content);
    }
    return std::nullopt;
}

std::optional<QString> PageMarkup::renderedContent(const MetaAttribute& content) const
{
    const std::optional<QString> usable = usableContent(content.value);
    if (!usable)
        return std::nullopt;
    // Look-ups are const yet write here, so the rendered text is state shared by all users of this
    // object. It may be empty after trimming and still counts as present.
    if (!content.rendered)
        content.rendered = HTMLText::decoded(*usable, budget_).trimmed();
    return content.rendered;
}

std::optional<QString> PageMarkup::extractTitle() const
{
    if (!title_)
        return std::nullopt;
    // A title is not cut at quotes as a content is: "Bob's shop" stays whole here.
    const QString text = HTMLText::decoded(*title_, budget_).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
