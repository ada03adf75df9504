#include "sources/HTMLText.h"

#include "common/GraphemeText.h"
#include "sources/SmartSourceManager.h"

#include <QRegularExpression>
#include <gumbo.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A long page is parsed from its start, in growing pieces, until the text of the piece is longer than
// the cut by this margin; the characters up to the cut are then the page's own.
constexpr qsizetype firstPieceBytes = 128 * 1024;
constexpr qsizetype pieceGrowth = 4;
constexpr qsizetype settledMargin = 64;

enum class Layout { inlineContent, block, cell, lineBreak, preformatted, skipped };

Layout layoutOf(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_CANVAS:
        return Layout::skipped;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        return Layout::cell;
    case GUMBO_TAG_BR:
        return Layout::lineBreak;
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_XMP:
        return Layout::preformatted;
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_P:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_UL:
        return Layout::block;
    default:
        return Layout::inlineContent;
    }
}

bool isHTMLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Collects rendered text as UTF-8: white space collapsed outside preformatted elements, and the line
// breaks that blocks ask for written only once text follows them, one per block boundary.
class TextWriter {
public:
    void text(const char* text, bool preformatted)
    {
        for (const char* c = text; *c != '\0'; ++c) {
            if (preformatted ? *c == '\n' : isHTMLSpace(*c)) {
                if (preformatted)
                    ++pendingBreaks_;
                else
                    pendingSpace_ = true;
                continue;
            }
            flush();
            const char* end = c;
            while (end[1] != '\0' && !(preformatted ? end[1] == '\n' : isHTMLSpace(end[1])))
                ++end;
            out_.append(c, size_t(end - c + 1));
            c = end;
        }
    }
    // A block boundary asks for a line break, unless one is asked for already.
    void breakLine() { pendingBreaks_ = std::max(pendingBreaks_, 1); }
    // A <br> adds one more line break to those already asked for.
    void addLineBreak() { ++pendingBreaks_; }
    void separate() { pendingSpace_ = true; }
    const std::string& result() const { return out_; }

private:
    void flush()
    {
        if (!out_.empty()) {
            if (pendingBreaks_ > 0)
                out_.append(size_t(std::min(pendingBreaks_, 2)), '\n');
            else if (pendingSpace_)
                out_ += ' ';
        }
        pendingBreaks_ = 0;
        pendingSpace_ = false;
    }

    std::string out_;
    int pendingBreaks_ = 0;
    bool pendingSpace_ = false;
};

bool isHidden(const GumboElement& element)
{
    return gumbo_get_attribute(&element.attributes, "hidden") != nullptr;
}

bool isBlock(Layout layout)
{
    return layout == Layout::block || layout == Layout::preformatted;
}

// Walks the tree without recursion, so that deeply nested markup cannot exhaust the stack.
void render(const GumboNode* root, TextWriter& writer)
{
    struct Frame {
        const GumboNode* node;
        unsigned next;
    };
    std::vector<Frame> stack{{root, 0}};
    int preformattedDepth = 0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboNode* node = frame.node;
        const bool isElement = node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_DOCUMENT;
        const GumboVector& children =
            node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        if (isElement && frame.next < children.length) {
            const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
            switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE:
                writer.text(child->v.text.text, preformattedDepth > 0);
                break;
            case GUMBO_NODE_ELEMENT: {
                const Layout layout = layoutOf(child->v.element.tag);
                if (layout == Layout::skipped || isHidden(child->v.element))
                    break;
                if (layout == Layout::lineBreak) {
                    writer.addLineBreak();
                    break;
                }
                if (layout == Layout::cell)
                    writer.separate();
                if (isBlock(layout))
                    writer.breakLine();
                if (layout == Layout::preformatted)
                    ++preformattedDepth;
                stack.push_back({child, 0});
                break;
            }
            default: // comments, templates
                break;
            }
            continue;
        }
        if (node->type == GUMBO_NODE_ELEMENT) {
            const Layout layout = layoutOf(node->v.element.tag);
            if (isBlock(layout))
                writer.breakLine();
            if (layout == Layout::preformatted)
                --preformattedDepth;
        }
        stack.pop_back();
    }
}

// The rendered text of UTF-8 HTML. Parse errors are not recorded: gumbo keeps a copy of the open
// elements with each one, which costs memory in the square of the nesting depth.
std::string renderedText(const char* html, size_t length)
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, html, length);
    TextWriter writer;
    render(output->document, writer);
    gumbo_destroy_output(&options, output);
    return writer.result();
}

// The length of the longest start of the bytes that does not cut a UTF-8 sequence.
qsizetype utf8Boundary(const QByteArray& bytes, qsizetype length)
{
    while (length > 0 && length < bytes.size() && (uchar(bytes.at(length)) & 0xC0) == 0x80)
        --length;
    return length;
}

// The character references that make up nearly all of those in attribute and JSON values.
constexpr std::pair<const char16_t*, char16_t> commonReferences[] = {
    {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'},
    {u"&#39;", u'\''}, {u"&apos;", u'\''}, {u"&nbsp;", u'\u00a0'},
};

// The text with its common character references resolved; none when it holds another reference, which
// only the parser resolves as a browser does.
std::optional<QString> withCommonReferencesResolved(const QString& text)
{
    qsizetype ampersand = text.indexOf(u'&');
    if (ampersand < 0)
        return text;
    QString resolved;
    resolved.reserve(text.size());
    qsizetype copied = 0;
    for (; ampersand >= 0; ampersand = text.indexOf(u'&', copied)) {
        resolved += QStringView(text).mid(copied, ampersand - copied);
        const QStringView rest = QStringView(text).mid(ampersand);
        const auto common = std::find_if(std::begin(commonReferences), std::end(commonReferences),
                                         [&](const auto& reference) { return rest.startsWith(QStringView(reference.first)); });
        if (common != std::end(commonReferences)) {
            resolved += QChar(common->second);
            copied = ampersand + QStringView(common->first).size();
        } else if (rest.size() > 1 && (rest.at(1).isLetterOrNumber() || rest.at(1) == u'#')) {
            return std::nullopt;
        } else {
            resolved += u'&';
            copied = ampersand + 1;
        }
    }
    resolved += QStringView(text).mid(copied);
    return resolved;
}

// Runs of HTML white space as one space, none at the ends: how a browser lays out plain text.
QString collapsedWhiteSpace(const QString& text)
{
    const auto isSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
    const auto needsWork = [&] {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isSpace(text.at(i)) && (text.at(i) != u' ' || i == 0 || i + 1 == text.size() || isSpace(text.at(i + 1))))
                return true;
        }
        return false;
    };
    if (!needsWork())
        return text;
    QString collapsed;
    collapsed.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isSpace(c)) {
            pendingSpace = !collapsed.isEmpty();
            continue;
        }
        if (pendingSpace)
            collapsed += u' ';
        pendingSpace = false;
        collapsed += c;
    }
    return collapsed;
}

bool startsWithIgnoringCase(const char* at, const char* end, std::string_view word)
{
    if (end - at < qsizetype(word.size()))
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(uchar(at[i])) != word[i])
            return false;
    }
    return true;
}

const char* findIgnoringCase(const char* from, const char* end, std::string_view word)
{
    for (const char* at = from; (at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)))) != nullptr; ++at) {
        if (startsWithIgnoringCase(at, end, word))
            return at;
    }
    return nullptr;
}

// The end of the tag that starts at `tag` (just past its '>'), stepping over quoted attribute values.
const char* endOfTag(const char* tag, const char* end)
{
    for (const char* at = tag + 1; at < end; ++at) {
        if (*at == '>')
            return at + 1;
        if (*at != '=')
            continue;
        do
            ++at;
        while (at < end && isHTMLSpace(*at));
        if (at < end && (*at == '"' || *at == '\'')) {
            const void* close = std::memchr(at + 1, *at, size_t(end - at - 1));
            if (!close)
                return end;
            at = static_cast<const char*>(close);
        } else {
            --at;
        }
    }
    return end;
}

// Whether a script or style element starts here ("<script" followed by white space, '/' or '>'); the
// name of its end tag, or none.
std::optional<std::string_view> rawTextEndTag(const char* at, const char* end)
{
    for (const auto& [start, close] : {std::pair<std::string_view, std::string_view>{"<script", "</script"},
                                       std::pair<std::string_view, std::string_view>{"<style", "</style"}}) {
        if (startsWithIgnoringCase(at, end, start)) {
            const char* next = at + start.size();
            if (next == end || isHTMLSpace(*next) || *next == '/' || *next == '>')
                return close;
        }
    }
    return std::nullopt;
}

// The page without the parts a reader never sees and that can make up most of a page: scripts (JSON-LD
// included), styles and comments. The parser then has less to read.
QByteArray withoutScriptsStylesAndComments(const QByteArray& html)
{
    QByteArray kept;
    kept.reserve(html.size());
    const char* at = html.constData();
    const char* end = at + html.size();
    while (at < end) {
        const char* tag = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)));
        if (!tag) {
            kept.append(at, end - at);
            break;
        }
        kept.append(at, tag - at);
        if (startsWithIgnoringCase(tag, end, "<!--")) {
            const char* close = std::search(tag + 4, end, "-->", "-->" + 3);
            at = close == end ? end : close + 3;
        } else if (const auto closeTag = rawTextEndTag(tag, end)) {
            const char* close = findIgnoringCase(tag + 1, end, *closeTag);
            at = close ? endOfTag(close, end) : end;
        } else if (tag + 1 < end && (std::isalpha(uchar(tag[1])) || tag[1] == '/' || tag[1] == '!' || tag[1] == '?')) {
            at = endOfTag(tag, end);
            kept.append(tag, at - tag);
        } else {
            kept.append('<');
            at = tag + 1;
        }
    }
    return kept;
}

} // namespace

QString HTMLText::visibleText(const QString& html, qsizetype maxCharacters)
{
    const QByteArray bytes = withoutScriptsStylesAndComments(html.toUtf8());
    for (qsizetype piece = firstPieceBytes;; piece *= pieceGrowth) {
        const qsizetype length = piece >= bytes.size() ? bytes.size() : utf8Boundary(bytes, piece);
        const std::string rendered = renderedText(bytes.constData(), size_t(length));
        const QString text = SmartSourceManager::normalizeRawText(QString::fromUtf8(rendered));
        if (length == bytes.size()
            || GraphemeText::prefix(text, maxCharacters + settledMargin).size() < text.size())
            return GraphemeText::prefix(text, maxCharacters);
    }
}

QString HTMLText::decoded(const QString& snippet)
{
    if (!snippet.contains(u'<')) {
        if (const std::optional<QString> text = withCommonReferencesResolved(snippet))
            return collapsedWhiteSpace(*text);
    }
    const QByteArray bytes = snippet.toUtf8();
    return QString::fromUtf8(renderedText(bytes.constData(), size_t(bytes.size())));
}

QString HTMLText::stripped(const QString& html)
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(R"(<script[\s\S]*?</script>)")),
        QRegularExpression(QStringLiteral(R"(<style[\s\S]*?</style>)")),
        QRegularExpression(QStringLiteral(R"(<svg[\s\S]*?</svg>)")),
        QRegularExpression(QStringLiteral(R"(<[^>]+>)")),
        QRegularExpression(QStringLiteral(R"(\s+)")),
    };
    QString text = html;
    for (const QRegularExpression& pattern : patterns)
        text.replace(pattern, QStringLiteral(" "));
    return text;
}
