#include "sources/pages/MarkupReducer.h"

#include "sources/pages/MarkupTokenizer.h"

#include <gumbo.h>
#include <algorithm>
#include <bitset>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace {

using TagSet = std::bitset<GUMBO_TAG_LAST>;

TagSet tagSet(std::initializer_list<GumboTag> tags)
{
    TagSet set;
    for (const GumboTag tag : tags)
        set.set(tag);
    return set;
}

// The element kinds of the HTML tree builder that the model needs.
const TagSet formatting = tagSet({GUMBO_TAG_A, GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM, GUMBO_TAG_FONT,
                                  GUMBO_TAG_I, GUMBO_TAG_NOBR, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE,
                                  GUMBO_TAG_STRONG, GUMBO_TAG_TT, GUMBO_TAG_U});
// Elements that put a marker into the list of formatting elements: those opened before them are not
// opened again inside them.
const TagSet markers = tagSet({GUMBO_TAG_APPLET, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TD, GUMBO_TAG_TH,
                               GUMBO_TAG_CAPTION, GUMBO_TAG_TEMPLATE});
const TagSet voids = tagSet({GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR,
                             GUMBO_TAG_COL, GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_HR, GUMBO_TAG_IMAGE,
                             GUMBO_TAG_IMG, GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK, GUMBO_TAG_META,
                             GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR});
// What a document head holds.
const TagSet headContent = tagSet({GUMBO_TAG_TITLE, GUMBO_TAG_META, GUMBO_TAG_LINK, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT,
                                   GUMBO_TAG_BGSOUND, GUMBO_TAG_STYLE, GUMBO_TAG_SCRIPT});
// The parser keeps a single one of these, whatever the page says.
const TagSet documentParts = tagSet({GUMBO_TAG_HTML, GUMBO_TAG_HEAD, GUMBO_TAG_BODY});
// The special HTML elements (the foreign ones are the integration points below).
const TagSet special = tagSet({
    GUMBO_TAG_ADDRESS,  GUMBO_TAG_APPLET,   GUMBO_TAG_AREA,       GUMBO_TAG_ARTICLE,    GUMBO_TAG_ASIDE,
    GUMBO_TAG_BASE,     GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND,    GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY,
    GUMBO_TAG_BR,       GUMBO_TAG_BUTTON,   GUMBO_TAG_CAPTION,    GUMBO_TAG_CENTER,     GUMBO_TAG_COL,
    GUMBO_TAG_COLGROUP, GUMBO_TAG_MENUITEM, GUMBO_TAG_DD,         GUMBO_TAG_DETAILS,    GUMBO_TAG_DIR,
    GUMBO_TAG_DIV,      GUMBO_TAG_DL,       GUMBO_TAG_DT,         GUMBO_TAG_EMBED,      GUMBO_TAG_FIELDSET,
    GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER,     GUMBO_TAG_FORM,       GUMBO_TAG_FRAME,
    GUMBO_TAG_FRAMESET, GUMBO_TAG_H1,       GUMBO_TAG_H2,         GUMBO_TAG_H3,         GUMBO_TAG_H4,
    GUMBO_TAG_H5,       GUMBO_TAG_H6,       GUMBO_TAG_HEAD,       GUMBO_TAG_HEADER,     GUMBO_TAG_HGROUP,
    GUMBO_TAG_HR,       GUMBO_TAG_HTML,     GUMBO_TAG_IFRAME,     GUMBO_TAG_IMG,        GUMBO_TAG_INPUT,
    GUMBO_TAG_ISINDEX,  GUMBO_TAG_KEYGEN,   GUMBO_TAG_LI,         GUMBO_TAG_LINK,       GUMBO_TAG_LISTING,
    GUMBO_TAG_MAIN,     GUMBO_TAG_MARQUEE,  GUMBO_TAG_MENU,       GUMBO_TAG_META,       GUMBO_TAG_NAV,
    GUMBO_TAG_NOEMBED,  GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOSCRIPT,   GUMBO_TAG_OBJECT,     GUMBO_TAG_OL,
    GUMBO_TAG_P,        GUMBO_TAG_PARAM,    GUMBO_TAG_PLAINTEXT,  GUMBO_TAG_PRE,        GUMBO_TAG_SCRIPT,
    GUMBO_TAG_SECTION,  GUMBO_TAG_SELECT,   GUMBO_TAG_SOURCE,     GUMBO_TAG_STYLE,      GUMBO_TAG_SUMMARY,
    GUMBO_TAG_TABLE,    GUMBO_TAG_TBODY,    GUMBO_TAG_TD,         GUMBO_TAG_TEMPLATE,   GUMBO_TAG_TEXTAREA,
    GUMBO_TAG_TFOOT,    GUMBO_TAG_TH,       GUMBO_TAG_THEAD,      GUMBO_TAG_TITLE,      GUMBO_TAG_TR,
    GUMBO_TAG_TRACK,    GUMBO_TAG_UL,       GUMBO_TAG_WBR,        GUMBO_TAG_XMP,
});
// Where the search for an open element stops ("in scope" ends there): HTML elements of the set, and
// (but for the table scope) the foreign elements where HTML rules apply again.
struct Scope {
    TagSet html;
    bool foreignBoundaries = true;
};
const TagSet defaultScopeElements = tagSet({GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE,
                                            GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT,
                                            GUMBO_TAG_TEMPLATE});
const Scope defaultScope{defaultScopeElements};
const Scope listItemScope{defaultScopeElements | tagSet({GUMBO_TAG_OL, GUMBO_TAG_UL})};
const Scope buttonScope{defaultScopeElements | tagSet({GUMBO_TAG_BUTTON})};
const Scope tableScope{tagSet({GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE}), false};
const TagSet headings = tagSet({GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6});
const TagSet tableSections = tagSet({GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT});
const TagSet cells = tagSet({GUMBO_TAG_TD, GUMBO_TAG_TH});
// Outside a table the parser ignores these, but the table itself.
const TagSet tableParts = cells | tableSections | tagSet({GUMBO_TAG_TR, GUMBO_TAG_TABLE, GUMBO_TAG_CAPTION,
                                                           GUMBO_TAG_COLGROUP, GUMBO_TAG_COL});
// In SVG and MathML these leave foreign content for HTML again.
const TagSet breakouts = headings | tagSet({
    GUMBO_TAG_B,  GUMBO_TAG_BIG,  GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY, GUMBO_TAG_BR,      GUMBO_TAG_CENTER,
    GUMBO_TAG_CODE, GUMBO_TAG_DD, GUMBO_TAG_DIV,        GUMBO_TAG_DL,   GUMBO_TAG_DT,      GUMBO_TAG_EM,
    GUMBO_TAG_EMBED, GUMBO_TAG_HEAD, GUMBO_TAG_HR,      GUMBO_TAG_I,    GUMBO_TAG_IMG,     GUMBO_TAG_LI,
    GUMBO_TAG_LISTING, GUMBO_TAG_MENU, GUMBO_TAG_META,  GUMBO_TAG_NOBR, GUMBO_TAG_OL,      GUMBO_TAG_P,
    GUMBO_TAG_PRE,  GUMBO_TAG_RUBY, GUMBO_TAG_S,        GUMBO_TAG_SMALL, GUMBO_TAG_SPAN,   GUMBO_TAG_STRONG,
    GUMBO_TAG_STRIKE, GUMBO_TAG_SUB, GUMBO_TAG_SUP,     GUMBO_TAG_TABLE, GUMBO_TAG_TT,     GUMBO_TAG_U,
    GUMBO_TAG_UL,   GUMBO_TAG_VAR,
});
// The elements that decide how the parser reads a table's content.
const TagSet tableStructure = tableParts | tagSet({GUMBO_TAG_HTML});
// Foreign elements whose content follows HTML rules (annotation-xml only with an encoding attribute,
// which the reduced markup never has). Each is special and a scope boundary.
const TagSet svgIntegrationPoints = tagSet({GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE});
const TagSet mathMLIntegrationPoints =
    tagSet({GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT});
const TagSet mathMLBoundaries = mathMLIntegrationPoints | tagSet({GUMBO_TAG_ANNOTATION_XML});
// End tags that close their element with all above it when no scope boundary lies between (any
// other closes it only when it is the nearest special element).
const TagSet closedInScope = tagSet({
    GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BUTTON, GUMBO_TAG_CENTER,
    GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION,
    GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_LISTING, GUMBO_TAG_MAIN,
    GUMBO_TAG_MENU, GUMBO_TAG_NAV, GUMBO_TAG_OL, GUMBO_TAG_PRE, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL,
    GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_APPLET, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT,
});
// Start tags that close an open <p> first.
const TagSet closesParagraph = headings | tagSet({
    GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_CENTER, GUMBO_TAG_DETAILS,
    GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,
    GUMBO_TAG_FOOTER, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_MENU, GUMBO_TAG_MAIN, GUMBO_TAG_NAV, GUMBO_TAG_OL,
    GUMBO_TAG_P, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL, GUMBO_TAG_PRE, GUMBO_TAG_LISTING, GUMBO_TAG_FORM,
    GUMBO_TAG_PLAINTEXT, GUMBO_TAG_HR, GUMBO_TAG_XMP,
});
// Elements whose content is text up to their end tag, never markup.
const TagSet textContainers = tagSet({GUMBO_TAG_TITLE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_XMP, GUMBO_TAG_IFRAME,
                                      GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES, GUMBO_TAG_PLAINTEXT});

bool isIn(const TagSet& set, int tag)
{
    return tag >= 0 && tag < GUMBO_TAG_UNKNOWN && set.test(size_t(tag));
}

enum class Space { html, svg, mathML };

enum class Layout { inlineContent, block, cell, lineBreak, preformatted, skipped };

// How an element shows in the visible text. Foreign elements are inline, but for the SVG root, whose
// content is drawn, not read.
Layout layoutOf(int tag, Space space)
{
    if (space != Space::html)
        return tag == GUMBO_TAG_SVG ? Layout::skipped : Layout::inlineContent;
    switch (tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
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

// The reduced markup as it is written. The tree model reports every element it opens and closes; what
// the text needs of them is written as plain elements that the parser nests exactly as written, each
// closed by its own end tag: blocks as <div>, table cells as <span>, preformatted elements as <pre> (those
// whose content is text, as themselves), line breaks as <br>. Text is written only outside hidden and
// unseen elements, and never so that it becomes markup. Past maxDepth open or maxElements written elements
// no further element is written: the text flows on in those open. So whatever the page, the parser makes
// no more elements and nests them no deeper.
class ReducedMarkup {
public:
    explicit ReducedMarkup(size_t expectedSize) { markup_.reserve(expectedSize); }

    void open(int tag, Space space, bool hidden)
    {
        const Layout layout = layoutOf(tag, space);
        Entry entry;
        entry.invisible = hidden || layout == Layout::skipped;
        if (entry.invisible)
            ++invisible_;
        else if (invisible_ == 0 && hasRoom())
            entry.written = elementName(layout, tag);
        if (entry.written) {
            markup_ += '<';
            markup_ += entry.written;
            markup_ += '>';
            ++writtenDepth_;
            ++written_;
        }
        open_.push_back(entry);
    }

    void close()
    {
        const Entry entry = open_.back();
        open_.pop_back();
        if (entry.invisible)
            --invisible_;
        if (entry.written) {
            markup_ += "</";
            markup_ += entry.written;
            markup_ += '>';
            --writtenDepth_;
        }
    }

    // An element closed as soon as it is made: a void one, or an empty paragraph.
    void empty(int tag, bool hidden)
    {
        if (hidden || invisible_ > 0 || !hasRoom())
            return;
        const Layout layout = layoutOf(tag, Space::html);
        if (layout == Layout::lineBreak)
            markup_ += "<br>";
        else if (layout == Layout::block)
            markup_ += "<div></div>";
        else
            return;
        ++written_;
    }

    // Text as the page has it. A '<' in it starts no tag, as the tokenizer found, unless what is written
    // next makes it one: a last '<' is written as a reference.
    void text(std::string_view text)
    {
        if (invisible_ > 0)
            return;
        markup_ += text;
        if (!text.empty() && text.back() == '<') {
            markup_.pop_back();
            markup_ += "&lt;";
        }
    }
    // The content of the element just opened, which is text up to its end tag: written as it is when the
    // element was, else left out.
    void rawText(std::string_view text)
    {
        if (!open_.empty() && open_.back().written)
            markup_ += text;
    }

    std::string take() { return std::move(markup_); }

private:
    struct Entry {
        const char* written = nullptr;
        bool invisible = false;
    };

    static const char* elementName(Layout layout, int tag)
    {
        switch (layout) {
        case Layout::block:
            return "div";
        case Layout::cell:
            return "span";
        case Layout::preformatted:
            return tag == GUMBO_TAG_TEXTAREA ? "textarea" : tag == GUMBO_TAG_XMP ? "xmp" : tag == GUMBO_TAG_PLAINTEXT ? "plaintext" : "pre";
        default:
            return nullptr;
        }
    }

    bool hasRoom() const { return writtenDepth_ < MarkupReducer::maxDepth && written_ < MarkupReducer::maxElements; }

    std::vector<Entry> open_;
    int invisible_ = 0;
    int writtenDepth_ = 0;
    int written_ = 0;
    std::string markup_;
};

// The stack of open elements as a browser's parser has it (or deeper), and the list of active formatting
// elements that it opens again after they were closed by another element; every element opened and
// closed is reported to the reduced markup.
class TreeModel {
public:
    explicit TreeModel(ReducedMarkup& markup)
        : markup_(markup)
    {
    }

    int depth() const { return int(stack_.size()); }

    // A start tag: closes what the parser closes before inserting the element, then inserts it. False
    // when the parser ignores the tag.
    bool start(int tag, bool selfClosing, bool hidden = false)
    {
        if (inFrameset_) {
            if (tag == GUMBO_TAG_FRAMESET)
                push(tag);
            return tag == GUMBO_TAG_FRAMESET || tag == GUMBO_TAG_FRAME || tag == GUMBO_TAG_NOFRAMES;
        }
        if (tag == GUMBO_TAG_FRAMESET)
            return startFrameset();
        if (!isIn(headContent, tag) && tag != GUMBO_TAG_HTML && tag != GUMBO_TAG_HEAD)
            framesetOk_ = false;
        if (isIn(documentParts, tag))
            return true;
        if (inForeignContent()) {
            if (!isIn(breakouts, tag)) {
                // Inserted in the namespace of the element it is in; a self-closing one is closed at once.
                if (!selfClosing)
                    push(tag, stack_.back().space);
                return true;
            }
            while (inForeignContent())
                popThrough(depth() - 1);
        }
        const int select = openSelect();
        if (select >= 0) {
            if (tag == GUMBO_TAG_SELECT || tag == GUMBO_TAG_INPUT || tag == GUMBO_TAG_KEYGEN
                || tag == GUMBO_TAG_TEXTAREA || (isIn(tableParts, tag) && has(GUMBO_TAG_TABLE))) {
                popThrough(select);
                if (tag == GUMBO_TAG_SELECT)
                    return true;
            } else if (tag != GUMBO_TAG_OPTION && tag != GUMBO_TAG_OPTGROUP) {
                return false;
            }
        }
        if (isIn(tableParts, tag) && tag != GUMBO_TAG_TABLE && !has(GUMBO_TAG_TABLE))
            return false;
        closeBefore(tag);
        if (isIn(voids, tag)) {
            // Inserted and closed at once, after the formatting elements are opened again.
            openFormattingAgain();
            markup_.empty(tag, hidden);
            return true;
        }
        addImpliedParents(tag);
        openFormattingAgain();
        push(tag, tag == GUMBO_TAG_SVG ? Space::svg : tag == GUMBO_TAG_MATH ? Space::mathML : Space::html, hidden);
        if (isIn(formatting, tag))
            addFormatting(tag);
        else if (isIn(markers, tag))
            formatting_.push_back({marker, 0});
        return true;
    }

    // An end tag; false when the parser ignores it. A tag the model cannot tell from others closes
    // nothing.
    bool end(int tag)
    {
        acted_ = false;
        if (tag == unmatchable)
            return false;
        if (inFrameset_) {
            if (tag == GUMBO_TAG_FRAMESET && currentIs(GUMBO_TAG_FRAMESET))
                popThrough(depth() - 1);
            return acted_ || tag == GUMBO_TAG_NOFRAMES;
        }
        // In foreign content the nearest foreign element of the name is closed; an HTML element met
        // first hands the tag to the HTML rules.
        for (int i = depth() - 1; i >= 0 && stack_[size_t(i)].space != Space::html; --i) {
            if (stack_[size_t(i)].tag == tag) {
                popThrough(i);
                return true;
            }
        }
        if (isIn(documentParts, tag) || isIn(voids, tag))
            return false;
        const int select = openSelect();
        if (select >= 0 && tag != GUMBO_TAG_OPTION && tag != GUMBO_TAG_OPTGROUP && tag != GUMBO_TAG_SELECT
            && !(isIn(tableParts, tag) && has(GUMBO_TAG_TABLE)))
            return false;
        if (isIn(formatting, tag)) {
            endFormatting(tag);
            return acted_;
        }
        if (tag == GUMBO_TAG_FRAMESET) {
            // Closes only the current frameset: a frameset the parser ignored must not take others along.
            if (currentIs(GUMBO_TAG_FRAMESET))
                popThrough(depth() - 1);
        } else if (tag == GUMBO_TAG_FORM) {
            // The parser takes the form off the stack alone: what it holds stays open inside it, so
            // the tree gets no shallower unless the form is the current element.
            const int at = inScope(GUMBO_TAG_FORM, defaultScope);
            acted_ = at >= 0;
            if (at >= 0 && at == depth() - 1)
                popThrough(at);
        } else if (tag == GUMBO_TAG_P) {
            popThrough(inScope(tag, buttonScope));
        } else if (tag == GUMBO_TAG_LI) {
            popThrough(inScope(tag, listItemScope));
        } else if (isIn(headings, tag)) {
            popThrough(nearestHeadingInScope());
        } else if (isIn(tableParts, tag)) {
            popThrough(inScope(tag, tableScope));
        } else if (isIn(closedInScope, tag)) {
            popThrough(inScope(tag, defaultScope));
        } else if (tag == GUMBO_TAG_SELECT && select >= 0) {
            popThrough(select);
        } else {
            endOther(tag);
        }
        return acted_;
    }

    // Text: the parser first opens again the formatting elements that another element closed.
    void text(std::string_view text)
    {
        if (framesetOk_ && text.find_first_not_of(" \t\n\r\f") != std::string_view::npos)
            framesetOk_ = false;
        openFormattingAgain();
    }

    // Whether the parser reads the text of a raw-text element just started as text: not in foreign
    // content, where such a tag is an element like any other.
    bool readsRawText() const { return stack_.empty() || stack_.back().space == Space::html; }

    void closeAll() { popThrough(0); }

    // An end tag the parser makes an element of when it closes nothing: </p> makes an empty paragraph,
    // </br> a line break (after opening the formatting elements again, as a start tag would).
    bool endMakesElement(int tag)
    {
        if (inFrameset_ || inForeignContent() || openSelect() >= 0)
            return false;
        if (tag == GUMBO_TAG_BR) {
            start(GUMBO_TAG_BR, false);
            return true;
        }
        if (tag == GUMBO_TAG_P) {
            markup_.empty(tag, false);
            return true;
        }
        return false;
    }

    // Tag numbers past the names the model tells apart: such elements are never closed by name.
    static constexpr int unmatchable = -2;
private:
    static constexpr int marker = -1;

    struct Open {
        int tag;
        int serial;
        Space space;
    };
    struct Formatting {
        int tag; // or marker
        int serial;
    };

    // A frameset before any content replaces the body, and then the parser reads nothing but
    // framesets, frames and their alternative text; after content it is ignored.
    bool startFrameset()
    {
        if (!framesetOk_)
            return false;
        popThrough(0);
        push(GUMBO_TAG_FRAMESET);
        inFrameset_ = true;
        return true;
    }

    // Whether an HTML element with the tag is open.
    bool has(int tag) const { return counts_.count(tag) > 0 && counts_.at(tag) > 0; }

    bool isHTML(int index, int tag) const
    {
        const Open& element = stack_[size_t(index)];
        return element.space == Space::html && element.tag == tag;
    }
    bool isHTMLIn(int index, const TagSet& set) const
    {
        const Open& element = stack_[size_t(index)];
        return element.space == Space::html && isIn(set, element.tag);
    }
    bool currentIs(int tag) const { return !stack_.empty() && isHTML(depth() - 1, tag); }

    // The foreign elements where HTML rules apply again.
    bool isForeignBoundary(int index) const
    {
        const Open& element = stack_[size_t(index)];
        return (element.space == Space::mathML && isIn(mathMLBoundaries, element.tag))
            || (element.space == Space::svg && isIn(svgIntegrationPoints, element.tag));
    }
    bool bounds(int index, const Scope& scope) const
    {
        return isHTMLIn(index, scope.html) || (scope.foreignBoundaries && isForeignBoundary(index));
    }
    bool isSpecial(int index) const { return isHTMLIn(index, special) || isForeignBoundary(index); }

    // The current element is foreign and no integration point, where HTML rules apply again.
    bool inForeignContent() const
    {
        if (stack_.empty() || stack_.back().space == Space::html)
            return false;
        const Open& top = stack_.back();
        return !(top.space == Space::svg && isIn(svgIntegrationPoints, top.tag))
            && !(top.space == Space::mathML && isIn(mathMLIntegrationPoints, top.tag));
    }

    // The index of the <select> whose rules apply (only options and option groups are inside it), or -1.
    int openSelect() const
    {
        for (int i = depth() - 1; i >= 0; --i) {
            if (isHTML(i, GUMBO_TAG_SELECT))
                return i;
            if (!isHTML(i, GUMBO_TAG_OPTION) && !isHTML(i, GUMBO_TAG_OPTGROUP))
                return -1;
        }
        return -1;
    }

    void closeBefore(int tag)
    {
        if (isIn(tableParts, tag))
            closeInTable(tag);
        if (isIn(closesParagraph, tag))
            popThrough(inScope(GUMBO_TAG_P, buttonScope));
        if (isIn(headings, tag) && !stack_.empty() && isHTMLIn(depth() - 1, headings))
            popThrough(depth() - 1);
        if (tag == GUMBO_TAG_LI)
            closeListItem({GUMBO_TAG_LI});
        else if (tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT)
            closeListItem({GUMBO_TAG_DD, GUMBO_TAG_DT});
        else if ((tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) && currentIs(GUMBO_TAG_OPTION))
            popThrough(depth() - 1);
        else if (tag == GUMBO_TAG_BUTTON)
            popThrough(inScope(GUMBO_TAG_BUTTON, defaultScope));
        else if (tag == GUMBO_TAG_A && formattingEntry(GUMBO_TAG_A) >= 0)
            end(GUMBO_TAG_A);
        else if (tag == GUMBO_TAG_NOBR && inScope(GUMBO_TAG_NOBR, defaultScope) >= 0)
            end(GUMBO_TAG_NOBR);
    }

    // Table parts first close what the table holds above its current part: elements put before the
    // table, a caption or a column group. Then a table in a table closes it (in a cell or a caption it
    // nests), a row closes the row, a cell the cell, a section the section.
    void closeInTable(int tag)
    {
        int part = depth() - 1;
        while (part >= 0 && !isHTMLIn(part, tableStructure))
            --part;
        if (part < 0 || stack_[size_t(part)].tag == GUMBO_TAG_HTML)
            return;
        const int current = stack_[size_t(part)].tag;
        if (tag == GUMBO_TAG_TABLE && (isIn(cells, current) || current == GUMBO_TAG_CAPTION))
            return;
        if (current == GUMBO_TAG_CAPTION || (current == GUMBO_TAG_COLGROUP && tag != GUMBO_TAG_COL))
            popThrough(part);
        else if (!isIn(cells, current))
            popThrough(part + 1);
        if (tag == GUMBO_TAG_TABLE)
            popThrough(inScope(GUMBO_TAG_TABLE, tableScope));
        else if (tag == GUMBO_TAG_TR)
            popThrough(inScope(GUMBO_TAG_TR, tableScope));
        else if (isIn(cells, tag))
            popThrough(std::max(inScope(GUMBO_TAG_TD, tableScope), inScope(GUMBO_TAG_TH, tableScope)));
        else if (isIn(tableSections, tag))
            popThrough(std::max({inScope(GUMBO_TAG_TBODY, tableScope), inScope(GUMBO_TAG_THEAD, tableScope),
                                 inScope(GUMBO_TAG_TFOOT, tableScope)}));
    }

    void push(int tag, Space space = Space::html, bool hidden = false)
    {
        const int serial = int(open_.size());
        open_.push_back(true);
        stack_.push_back({tag, serial, space});
        if (space == Space::html)
            ++counts_[tag];
        markup_.open(tag, space, hidden);
    }

    // Pops the elements from `index` up; nothing when `index` is negative.
    void popThrough(int index)
    {
        if (index < 0)
            return;
        acted_ = true;
        while (depth() > index) {
            const Open top = stack_.back();
            stack_.pop_back();
            markup_.close();
            closed(top);
            reopenPending_ = reopenPending_ || (top.space == Space::html && isIn(formatting, top.tag));
        }
    }

    void closed(const Open& element)
    {
        open_[size_t(element.serial)] = false;
        if (element.space != Space::html)
            return;
        --counts_[element.tag];
        if (isIn(markers, element.tag)) {
            while (!formatting_.empty() && formatting_.back().tag != marker)
                formatting_.pop_back();
            if (!formatting_.empty())
                formatting_.pop_back();
        }
    }

    // The index of the nearest open HTML element with the tag, unless a boundary of `scope` comes first;
    // -1 otherwise.
    int inScope(int tag, const Scope& scope) const
    {
        if (!has(tag))
            return -1;
        for (int i = depth() - 1; i >= 0; --i) {
            if (isHTML(i, tag))
                return i;
            if (bounds(i, scope))
                return -1;
        }
        return -1;
    }

    int nearestHeadingInScope() const
    {
        for (int i = depth() - 1; i >= 0; --i) {
            if (isHTMLIn(i, headings))
                return i;
            if (bounds(i, defaultScope))
                return -1;
        }
        return -1;
    }

    // <li>, <dd> and <dt> close an open one, unless a special element other than address, div or p
    // lies between.
    void closeListItem(std::initializer_list<int> closed)
    {
        for (int i = depth() - 1; i >= 0; --i) {
            if (std::any_of(closed.begin(), closed.end(), [&](int tag) { return isHTML(i, tag); })) {
                popThrough(i);
                return;
            }
            if (isSpecial(i) && !isHTML(i, GUMBO_TAG_ADDRESS) && !isHTML(i, GUMBO_TAG_DIV) && !isHTML(i, GUMBO_TAG_P))
                return;
        }
    }

    // The parser adds the table parts a cell or row needs; counted even where it would not.
    void addImpliedParents(int tag)
    {
        const int top = stack_.empty() || stack_.back().space != Space::html ? GUMBO_TAG_UNKNOWN : stack_.back().tag;
        if (isIn(cells, tag) && top != GUMBO_TAG_TR) {
            if (top == GUMBO_TAG_TABLE)
                push(GUMBO_TAG_TBODY);
            push(GUMBO_TAG_TR);
        } else if (tag == GUMBO_TAG_TR && top == GUMBO_TAG_TABLE) {
            push(GUMBO_TAG_TBODY);
        }
    }

    // At most three entries of one name after the last marker: the parser drops the earliest of four
    // identical ones, and without attributes all of one name are identical.
    void addFormatting(int tag)
    {
        int same = 0;
        auto earliest = formatting_.end();
        for (auto it = formatting_.end(); it != formatting_.begin();) {
            --it;
            if (it->tag == marker)
                break;
            if (it->tag == tag) {
                ++same;
                earliest = it;
            }
        }
        if (same >= 3)
            formatting_.erase(earliest);
        formatting_.push_back({tag, stack_.back().serial});
    }

    // The last entry of the tag after the last marker, or -1.
    int formattingEntry(int tag) const
    {
        for (int i = int(formatting_.size()) - 1; i >= 0 && formatting_[size_t(i)].tag != marker; --i) {
            if (formatting_[size_t(i)].tag == tag)
                return i;
        }
        return -1;
    }

    int stackIndex(int serial) const
    {
        for (int i = depth() - 1; i >= 0; --i) {
            if (stack_[size_t(i)].serial == serial)
                return i;
        }
        return -1;
    }

    // The adoption agency, as far as depth goes: with no special element above the formatting element,
    // it is closed with all above it; with one, the parser moves elements around without deepening
    // the tree, which the model leaves as it is.
    void endFormatting(int tag)
    {
        const int entry = formattingEntry(tag);
        if (entry < 0) {
            endOther(tag);
            return;
        }
        const int serial = formatting_[size_t(entry)].serial;
        acted_ = true;
        if (!open_[size_t(serial)]) {
            formatting_.erase(formatting_.begin() + entry);
            return;
        }
        const int at = stackIndex(serial);
        for (int i = depth() - 1; i > at; --i) {
            // Not in scope: the parser ignores the end tag. A special element above: no deeper tree.
            if (bounds(i, defaultScope) || isSpecial(i))
                return;
        }
        formatting_.erase(formatting_.begin() + entry);
        popThrough(at);
    }

    // Any other end tag closes the nearest open element of its name, unless a special element lies
    // between.
    void endOther(int tag)
    {
        if (!has(tag))
            return;
        for (int i = depth() - 1; i >= 0; --i) {
            if (isHTML(i, tag)) {
                popThrough(i);
                return;
            }
            if (isSpecial(i))
                return;
        }
    }

    // Opens again, as new elements, the formatting elements after the last one still open.
    void openFormattingAgain()
    {
        if (!reopenPending_)
            return;
        reopenPending_ = false;
        size_t first = formatting_.size();
        while (first > 0 && formatting_[first - 1].tag != marker && !open_[size_t(formatting_[first - 1].serial)])
            --first;
        for (size_t i = first; i < formatting_.size(); ++i) {
            push(formatting_[i].tag);
            formatting_[i].serial = stack_.back().serial;
        }
    }

    std::vector<Open> stack_;
    std::vector<Formatting> formatting_;
    // Per element ever opened (by serial): whether it is still open.
    std::vector<bool> open_;
    std::unordered_map<int, int> counts_;
    bool reopenPending_ = false;
    // No content yet that would make the parser ignore a frameset.
    bool framesetOk_ = true;
    bool inFrameset_ = false;
    // The end tag being handled changed the tree.
    bool acted_ = false;
    ReducedMarkup& markup_;
};

// Tag names as numbers: the parser's own for the names it knows, new ones past them for the others, up
// to a few thousand of those (a page of millions of made-up names would fill memory with them); the
// names after that are all TreeModel::unmatchable.
class TagNames {
public:
    int id(const std::string& name)
    {
        const GumboTag known = gumbo_tagn_enum(name.data(), unsigned(name.size()));
        if (known != GUMBO_TAG_UNKNOWN)
            return known;
        if (const auto found = others_.find(name); found != others_.end())
            return found->second;
        if (others_.size() >= maxOtherNames)
            return TreeModel::unmatchable;
        return others_.emplace(name, int(GUMBO_TAG_LAST) + int(others_.size())).first->second;
    }

private:
    static constexpr size_t maxOtherNames = 4096;

    std::unordered_map<std::string, int> others_;
};

} // namespace

std::string MarkupReducer::reduce(std::string_view html, const WorkBudget& budget)
{
    ReducedMarkup markup(html.size());
    TreeModel tree(markup);
    MarkupTokenizer tokenizer(html);
    MarkupToken token;
    TagNames names;
    // Whether the raw text that comes next is that of an element just opened: not that of scripts and
    // styles, of a dropped element, or of one in foreign content (where such a tag is an element like
    // any other, and its content markup).
    bool ownRawText = false;
    // How many templates are open: their content is never shown.
    int templates = 0;
    for (unsigned count = 1; tokenizer.next(token); ++count) {
        if (count % 4096 == 0)
            budget.check();
        if (token.name == "template" && (token.kind == MarkupToken::Kind::startTag || templates > 0))
            templates += token.kind == MarkupToken::Kind::startTag ? 1 : token.kind == MarkupToken::Kind::endTag ? -1 : 0;
        if (templates > 0 || token.name == "template")
            continue;
        switch (token.kind) {
        case MarkupToken::Kind::text:
            tree.text(token.raw);
            markup.text(token.raw);
            break;
        case MarkupToken::Kind::rawText:
            if (ownRawText)
                markup.rawText(token.raw);
            break;
        case MarkupToken::Kind::doctype:
        case MarkupToken::Kind::comment:
            break;
        case MarkupToken::Kind::startTag: {
            ownRawText = false;
            if (token.name == "script" || token.name == "style")
                break;
            const int tag = names.id(token.name);
            // Dropped whole: the model must not close anything for it either.
            if (tree.depth() >= maxDepth || !tree.start(tag, token.selfClosing, token.attribute("hidden") != nullptr))
                break;
            ownRawText = isIn(textContainers, tag) && tree.readsRawText();
            break;
        }
        case MarkupToken::Kind::endTag: {
            ownRawText = false;
            if (token.name == "script" || token.name == "style")
                break;
            const int tag = names.id(token.name);
            if (!tree.end(tag))
                tree.endMakesElement(tag);
            break;
        }
        }
    }
    // What is still open is closed, so that the markup is whole.
    tree.closeAll();
    return markup.take();
}
