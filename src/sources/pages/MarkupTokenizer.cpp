/*
 * Turns a view of HTML into a sequence of tokens: each call of next looks at the bytes at at_,
 * picks the token's kind and moves at_ past it. Tags go through readTag, which reads the name
 * itself and leaves the rest, up to the '>', to readAttributes. The start tag of a raw-text
 * element leaves its name in pendingRawText_, and the following call uses it to take everything up
 * to the matching end tag as one token. The raw text and the attributes are views into the input,
 * so the input has to outlive the tokens.
 */
#include "sources/pages/MarkupTokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Elements whose content is text up to their own end tag, never markup.
constexpr std::array<std::string_view, 8> rawTextElements{"script",   "style",   "title",    "textarea",
                                                          "xmp",      "iframe",  "noembed",  "noframes"};

// The five white-space characters of HTML; a vertical tab is not among them, and the locale plays
// no part.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes ASCII letters alone, so the bytes of multi-byte UTF-8 characters pass through unaltered.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool equalIgnoringCase(std::string_view text, std::string_view lowerCaseWord)
{
    return text.size() == lowerCaseWord.size() && MarkupTokenizer::startsWithIgnoringCase(text, lowerCaseWord);
}

} // namespace

const MarkupToken::Attribute* MarkupToken::attribute(std::string_view lowerCaseName) const
{
    // The first match wins when a name is repeated. The pointer leads into attributes, so it holds
    // only until the token is filled again.
    for (const Attribute& candidate : attributes) {
        if (equalIgnoringCase(candidate.name, lowerCaseName))
            return &candidate;
    }
    return nullptr;
}

bool MarkupTokenizer::startsWithIgnoringCase(std::string_view text, std::string_view lowerCaseWord)
{
    // Without this check the loop would read past the end of a short text.
    if (text.size() < lowerCaseWord.size())
        return false;
    for (size_t i = 0; i < lowerCaseWord.size(); ++i) {
        if (lower(text[i]) != lowerCaseWord[i])
            return false;
    }
    return true;
}

bool MarkupTokenizer::next(MarkupToken& token)
{
    token.name.clear();
    token.attributes.clear();
    token.selfClosing = false;
    if (at_ >= html_.size())
        return false;
    const size_t start = at_;

    // Comes before any look at the bytes, so that a '<' inside a script is not read as a tag. For
    // "<script></script>" the token is empty and at_ stays where it is; the cleared name then lets
    // the next call read the end tag.
    if (!pendingRawText_.empty()) {
        token.kind = MarkupToken::Kind::rawText;
        at_ = pendingRawText_ == "plaintext" ? html_.size() : endOfRawText(pendingRawText_);
        // Cleared only now, because endOfRawText reads the name through a view of this string.
        pendingRawText_.clear();
        token.raw = html_.substr(start, at_ - start);
        return true;
    }

    const std::string_view rest = html_.substr(start);
    const auto runTo = [&](size_t end, MarkupToken::Kind kind) {
        at_ = std::min(end, html_.size());
        token.kind = kind;
        token.raw = html_.substr(start, at_ - start);
        return true;
    };
    const auto pastNext = [&](char c, size_t from) {
        const size_t found = html_.find(c, from);
        return found == std::string_view::npos ? html_.size() : found + 1;
    };

    // A lone '<' as the last byte is text too, which leaves rest[1] present for the checks below.
    // The search starts one byte on, so a text token takes at least one byte.
    if (rest[0] != '<' || rest.size() == 1) {
        const size_t nextTag = html_.find('<', start + 1);
        return runTo(nextTag == std::string_view::npos ? html_.size() : nextTag, MarkupToken::Kind::text);
    }
    if (rest.substr(0, 4) == "<!--") {
        // "<!-->" and "<!--->" are complete, empty comments. The search below starts after the
        // fourth byte, so it would miss their end and run on to a later "-->".
        if (rest.substr(4, 1) == ">")
            return runTo(start + 5, MarkupToken::Kind::comment);
        if (rest.substr(4, 2) == "->")
            return runTo(start + 6, MarkupToken::Kind::comment);
        const size_t close = html_.find("-->", start + 4);
        return runTo(close == std::string_view::npos ? html_.size() : close + 3, MarkupToken::Kind::comment);
    }
    if (rest[1] == '!' || rest[1] == '?')
        return runTo(pastNext('>', start + 2), MarkupToken::Kind::doctype);
    if (rest[1] == '/') {
        if (rest.size() > 2 && isLetter(rest[2])) {
            token.kind = MarkupToken::Kind::endTag;
            readTag(token);
            return true;
        }
        // "</>" and "</ ..." are no tags: browsers drop them.
        return runTo(pastNext('>', start + 2), MarkupToken::Kind::comment);
    }
    if (isLetter(rest[1])) {
        token.kind = MarkupToken::Kind::startTag;
        readTag(token);
        return true;
    }
    // A '<' that starts no tag is text.
    const size_t nextTag = html_.find('<', start + 1);
    return runTo(nextTag == std::string_view::npos ? html_.size() : nextTag, MarkupToken::Kind::text);
}

void MarkupTokenizer::readTag(MarkupToken& token)
{
    const size_t start = at_;
    at_ += token.kind == MarkupToken::Kind::endTag ? 2 : 1;
    while (at_ < html_.size() && !isSpace(html_[at_]) && html_[at_] != '/' && html_[at_] != '>')
        token.name += lower(html_[at_++]);
    // End tags are read for attributes too, so that a '>' inside a quoted value does not end them;
    // what was found is thrown away below.
    const bool closed = readAttributes(token);
    token.raw = html_.substr(start, at_ - start);
    if (!closed) {
        // A tag cut off by the end of the input is dropped, as browsers drop it.
        token.kind = MarkupToken::Kind::comment;
        token.attributes.clear();
        return;
    }
    if (token.kind == MarkupToken::Kind::endTag) {
        token.attributes.clear();
        token.selfClosing = false;
        return;
    }
    if (token.name == "plaintext"
        || std::find(rawTextElements.begin(), rawTextElements.end(), token.name) != rawTextElements.end())
        pendingRawText_ = token.name;
}

// The attributes of the tag up to its closing '>', which `at_` ends just past; false when the input ends
// first.
bool MarkupTokenizer::readAttributes(MarkupToken& token)
{
    const size_t size = html_.size();
    while (at_ < size) {
        const char c = html_[at_];
        if (isSpace(c)) {
            ++at_;
            continue;
        }
        if (c == '>') {
            ++at_;
            return true;
        }
        // A '/' without a '>' right after it only separates: "<a/b>" has the attribute b and is
        // not self-closing.
        if (c == '/') {
            ++at_;
            if (at_ < size && html_[at_] == '>') {
                token.selfClosing = true;
                ++at_;
                return true;
            }
            continue;
        }
        // The first character belongs to the name whatever it is, even '='.
        const size_t nameStart = at_++;
        while (at_ < size && !isSpace(html_[at_]) && html_[at_] != '/' && html_[at_] != '>' && html_[at_] != '=')
            ++at_;
        MarkupToken::Attribute attribute{html_.substr(nameStart, at_ - nameStart), {}};
        // White space may stand before the '='. When no '=' follows, as after checked in "<input
        // checked disabled>", the value stays empty and at_ is already at the next name.
        while (at_ < size && isSpace(html_[at_]))
            ++at_;
        if (at_ < size && html_[at_] == '=') {
            ++at_;
            while (at_ < size && isSpace(html_[at_]))
                ++at_;
            if (at_ < size && (html_[at_] == '"' || html_[at_] == '\'')) {
                const size_t close = html_.find(html_[at_], at_ + 1);
                // An unclosed quote takes the rest of the input with it, and the false makes
                // readTag drop the tag.
                if (close == std::string_view::npos) {
                    at_ = size;
                    return false;
                }
                attribute.value = html_.substr(at_ + 1, close - at_ - 1);
                at_ = close + 1;
            } else {
                const size_t valueStart = at_;
                // A '/' belongs to an unquoted value: "<a href=/x/>" gives the value "/x/" and is
                // not self-closing.
                while (at_ < size && !isSpace(html_[at_]) && html_[at_] != '>')
                    ++at_;
                attribute.value = html_.substr(valueStart, at_ - valueStart);
            }
        }
        // Checked only after the attribute is read, so at_ moves past the surplus ones all the
        // same.
        if (token.attributes.size() < MarkupTokenizer::maxAttributes)
            token.attributes.push_back(attribute);
    }
    return false;
}

// Where the content of the raw-text element ends: at its end tag ("</name" then white space, '/' or
// '>'), else at the end of the input.
size_t MarkupTokenizer::endOfRawText(std::string_view lowerCaseName) const
{
    for (size_t at = html_.find("</", at_); at != std::string_view::npos; at = html_.find("</", at + 2)) {
        const std::string_view candidate = html_.substr(at + 2);
        if (!startsWithIgnoringCase(candidate, lowerCaseName))
            continue;
        // The input ends right after the name, so the end tag is incomplete and counts as content.
        if (candidate.size() == lowerCaseName.size())
            return html_.size();
        const char after = candidate[lowerCaseName.size()];
        // The name must end here: "</scripts>" does not close a script. The position returned is
        // that of the "</", so the end tag becomes the next token.
        if (isSpace(after) || after == '/' || after == '>')
            return at;
    }
    return html_.size();
}
