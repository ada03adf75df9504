#include "sources/pages/HTMLText.h"

#include "common/GraphemeText.h"
#include "sources/pages/MarkupReducer.h"
#include "sources/SmartSourceManager.h"

#include <gumbo.h>
#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The parse tree of one page holds at most this much: some 100,000 elements (MarkupReducer's bound)
// with their text. A parse that would hold more gives the stripped text instead.
constexpr size_t maxParseBytes = 32 * 1024 * 1024;

// A long page is parsed from its start, in growing pieces, until the text of the piece is longer than
// the cut by this margin; the characters up to the cut are then the page's own.
constexpr qsizetype firstPieceBytes = 128 * 1024;
constexpr qsizetype pieceGrowth = 4;
constexpr qsizetype settledMargin = 64;

// How the reduced markup lays out its text (see MarkupReducer).
enum class Layout { inlineContent, block, cell, lineBreak, preformatted };

Layout layoutOf(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_DIV:
        return Layout::block;
    case GUMBO_TAG_SPAN:
        return Layout::cell;
    case GUMBO_TAG_BR:
        return Layout::lineBreak;
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
        return Layout::preformatted;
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
            default:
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

// The memory of one parse, handed out from large chunks and given back all at once: the parser makes
// many small allocations, which the system's allocator serves several times slower. The parser asks for
// memory for every token, so this is also where a parse whose budget is spent is stopped, and one that
// would hold more than maxParseBytes.
class ParseArena {
public:
    ParseArena(const WorkBudget& budget, const WorkBudget& parseLimit)
        : budget_(budget)
        , parseLimit_(parseLimit)
    {
    }
    ~ParseArena()
    {
        for (char* chunk : chunks_)
            std::free(chunk);
    }
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    static void* allocate(void* userdata, size_t size)
    {
        auto* arena = static_cast<ParseArena*>(userdata);
        if (++arena->allocations_ % 4096 == 0) {
            if (arena->budget_.isSpent())
                std::longjmp(arena->calledOff, spent);
            if (arena->parseLimit_.isSpent())
                std::longjmp(arena->calledOff, tooCostly);
        }
        size = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
        if (size > arena->left_) {
            const size_t chunkSize = std::max(size, chunkBytes);
            if (arena->held_ + chunkSize > maxParseBytes)
                std::longjmp(arena->calledOff, tooCostly);
            arena->next_ = static_cast<char*>(std::malloc(chunkSize));
            if (!arena->next_)
                std::longjmp(arena->calledOff, outOfMemory);
            arena->chunks_.push_back(arena->next_);
            arena->held_ += chunkSize;
            arena->left_ = chunkSize;
        }
        void* block = arena->next_;
        arena->next_ += size;
        arena->left_ -= size;
        return block;
    }
    static void deallocate(void*, void*) {}

    // Where a parse that spent its budget, took too long or too much memory, or found no memory returns
    // to, with one of these; nothing of the parser runs after it.
    std::jmp_buf calledOff;
    static constexpr int spent = 1;
    static constexpr int tooCostly = 2;
    static constexpr int outOfMemory = 3;

private:
    static constexpr size_t chunkBytes = 1024 * 1024;

    const WorkBudget& budget_;
    const WorkBudget& parseLimit_;
    unsigned allocations_ = 0;
    std::vector<char*> chunks_;
    size_t held_ = 0;
    char* next_ = nullptr;
    size_t left_ = 0;
};

// What one parse of this many bytes may cost: several times what the parser takes on any page whose
// nesting MarkupReducer bounded. Markup that takes longer has found a way around that bound.
std::chrono::milliseconds parseLimit(size_t length)
{
    return std::chrono::milliseconds(100) + std::chrono::milliseconds(2 * length / 1000);
}

// The rendered text of UTF-8 HTML; none when the parser took longer than parseLimit() or would hold more
// than maxParseBytes. Parse errors are not recorded: gumbo keeps a copy of the open elements with each
// one, which costs memory in the square of the nesting depth.
std::optional<std::string> renderedText(const char* html, size_t length, const WorkBudget& budget)
{
    const WorkBudget limit(parseLimit(length), nullptr);
    ParseArena arena(budget, limit);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    options.allocator = &ParseArena::allocate;
    options.deallocator = &ParseArena::deallocate;
    options.userdata = &arena;
    // The parser is C: leaving it by a jump skips no destructor, and the arena frees what it held.
    switch (setjmp(arena.calledOff)) {
    case ParseArena::spent:
        throw WorkBudget::Exceeded();
    case ParseArena::tooCostly:
        return std::nullopt;
    case ParseArena::outOfMemory:
        throw std::bad_alloc();
    }
    const GumboOutput* output = gumbo_parse_with_options(&options, html, length);
    TextWriter writer;
    render(output->document, writer);
    return writer.result();
}

// The length of the longest start of the bytes that does not cut a UTF-8 sequence.
qsizetype utf8Boundary(const std::string& bytes, qsizetype length)
{
    while (length > 0 && length < qsizetype(bytes.size()) && (uchar(bytes[size_t(length)]) & 0xC0) == 0x80)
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

// The text before `end` written from `from` on: the passes below write their result over the text they
// read, which never runs ahead of what they read, so that a long page is not copied again for each.
class InPlace {
public:
    explicit InPlace(QString& text)
        : text_(text)
        , data_(text.data())
    {
    }
    void copy(qsizetype from, qsizetype end)
    {
        if (written_ != from)
            std::memmove(data_ + written_, data_ + from, size_t(end - from) * sizeof(QChar));
        written_ += end - from;
    }
    void space() { data_[written_++] = u' '; }
    void finish() { text_.truncate(written_); }

private:
    QString& text_;
    QChar* data_;
    qsizetype written_ = 0;
};

// Each block from `open` to the first `close` after it as one space, leftmost first (as a lazy
// regular expression replaces them, but in one pass).
void replaceBlocksWithSpaces(QString& text, QStringView open, QStringView close)
{
    InPlace result(text);
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, copied)) {
        const qsizetype end = text.indexOf(close, at + open.size());
        // Without a close after this opening there is none after any later one either.
        if (end < 0)
            break;
        result.copy(copied, at);
        result.space();
        copied = end + close.size();
    }
    result.copy(copied, text.size());
    result.finish();
}

// Each '<', at least one other character and the first '>' after them as one space.
void replaceTagsWithSpaces(QString& text)
{
    InPlace result(text);
    qsizetype copied = 0;
    qsizetype at = text.indexOf(u'<');
    while (at >= 0) {
        const qsizetype end = text.indexOf(u'>', at + 1);
        if (end < 0)
            break;
        if (end == at + 1) {
            at = text.indexOf(u'<', end);
            continue;
        }
        result.copy(copied, at);
        result.space();
        copied = end + 1;
        at = text.indexOf(u'<', copied);
    }
    result.copy(copied, text.size());
    result.finish();
}

void replaceWhiteSpaceRunsWithSpaces(QString& text)
{
    InPlace result(text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isSpace()) {
            result.copy(i, i + 1);
            continue;
        }
        result.space();
        while (i + 1 < text.size() && text.at(i + 1).isSpace())
            ++i;
    }
    result.finish();
}

// Text whose first `maxCharacters` are wanted need not be normalised past this many code units: no
// character of a page's text takes more.
constexpr qsizetype maxUnitsPerCharacter = 32;

} // namespace

QString HTMLText::visibleText(QByteArrayView html, qsizetype maxCharacters, const WorkBudget& budget)
{
    const std::string bytes = MarkupReducer::reduce(std::string_view(html.data(), size_t(html.size())), budget);
    for (qsizetype piece = firstPieceBytes;; piece *= pieceGrowth) {
        budget.check();
        const qsizetype size = qsizetype(bytes.size());
        const qsizetype length = piece >= size ? size : utf8Boundary(bytes, piece);
        const std::optional<std::string> rendered = renderedText(bytes.data(), size_t(length), budget);
        if (!rendered)
            return normalizedPrefix(stripped(QString::fromUtf8(html)), maxCharacters);
        const QString text = SmartSourceManager::normalizeRawText(QString::fromUtf8(
            rendered->data(), utf8Boundary(*rendered, std::min(qsizetype(rendered->size()), maxCharacters * maxUnitsPerCharacter))));
        if (length == size
            || GraphemeText::prefix(text, maxCharacters + settledMargin).size() < text.size())
            return GraphemeText::prefix(text, maxCharacters);
    }
}

QString HTMLText::decoded(const QString& snippet, const WorkBudget& budget)
{
    if (!snippet.contains(u'<')) {
        if (const std::optional<QString> text = withCommonReferencesResolved(snippet))
            return collapsedWhiteSpace(*text);
    }
    const QByteArray bytes = snippet.toUtf8();
    const std::string reduced = MarkupReducer::reduce(std::string_view(bytes.constData(), size_t(bytes.size())), budget);
    budget.check();
    const std::optional<std::string> rendered = renderedText(reduced.data(), reduced.size(), budget);
    return rendered ? QString::fromUtf8(*rendered) : collapsedWhiteSpace(stripped(snippet));
}

QString HTMLText::stripped(QString html)
{
    for (const auto& [open, close] : {std::pair{u"<script", u"</script>"}, std::pair{u"<style", u"</style>"},
                                      std::pair{u"<svg", u"</svg>"}})
        replaceBlocksWithSpaces(html, QStringView(open), QStringView(close));
    replaceTagsWithSpaces(html);
    replaceWhiteSpaceRunsWithSpaces(html);
    return html;
}

QString HTMLText::normalizedPrefix(const QString& text, qsizetype maxCharacters)
{
    return GraphemeText::prefix(SmartSourceManager::normalizeRawText(text.left(maxCharacters * maxUnitsPerCharacter)),
                                maxCharacters);
}
