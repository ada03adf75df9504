#include "sources/HTMLText.h"

#include "common/GraphemeText.h"
#include "sources/SmartSourceManager.h"

#include <QRegularExpression>
#include <gumbo.h>
#include <string>
#include <vector>

namespace {

// A long page is parsed from its start, in growing pieces, until the text of the piece is longer than
// the cut by this margin; the characters up to the cut are then the page's own.
constexpr qsizetype firstPieceBytes = 512 * 1024;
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

} // namespace

QString HTMLText::visibleText(const QString& html, qsizetype maxCharacters)
{
    const QByteArray bytes = html.toUtf8();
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
    if (!snippet.contains(u'<') && !snippet.contains(u'&')) {
        TextWriter writer;
        writer.text(snippet.toUtf8().constData(), false);
        return QString::fromUtf8(writer.result());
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
