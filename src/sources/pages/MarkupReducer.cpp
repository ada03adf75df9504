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
    GUMBO_TAG_TRACK,    GUMBO_TAG_UL,       GUMBO_TAG_WBR,        GUMBO_TAG_XMP,        GUMBO_TAG_MI,
    GUMBO_TAG_MO,       GUMBO_TAG_MN,       GUMBO_TAG_MS,         GUMBO_TAG_MTEXT,      GUMBO_TAG_ANNOTATION_XML,
    GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC,
});
// Where the search for an open element stops ("in scope" ends there).
const TagSet defaultScope = tagSet({GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TD,
                                    GUMBO_TAG_TH, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE, GUMBO_TAG_MI,
                                    GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT, GUMBO_TAG_ANNOTATION_XML,
                                    GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE});
const TagSet listItemScope = defaultScope | tagSet({GUMBO_TAG_OL, GUMBO_TAG_UL});
const TagSet buttonScope = defaultScope | tagSet({GUMBO_TAG_BUTTON});
const TagSet tableScope = tagSet({GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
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
// Foreign elements whose content follows HTML rules.
const TagSet svgIntegrationPoints = tagSet({GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE});
const TagSet mathMLIntegrationPoints =
    tagSet({GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT});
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
// Elements whose content the parser reads as text: never dropped, or their content would become markup.
const TagSet textContainers = tagSet({GUMBO_TAG_TITLE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_XMP, GUMBO_TAG_IFRAME,
                                      GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES, GUMBO_TAG_PLAINTEXT});

bool isIn(const TagSet& set, int tag)
{
    return tag < GUMBO_TAG_UNKNOWN && set.test(size_t(tag));
}

// The stack of open elements as the parser will have it (or deeper), and the list of active formatting
// elements that it opens again after they were closed by another element.
class TreeModel {
public:
    int depth() const { return int(stack_.size()); }

    // A start tag: closes what the parser closes before inserting the element, then inserts it. False
    // when the parser ignores the tag.
    bool start(int tag, bool selfClosing)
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
        if (isIn(voids, tag))
            return true;
        addImpliedParents(tag);
        openFormattingAgain();
        push(tag, tag == GUMBO_TAG_SVG ? Space::svg : tag == GUMBO_TAG_MATH ? Space::mathML : Space::html);
        if (isIn(formatting, tag))
            addFormatting(tag);
        else if (isIn(markers, tag))
            formatting_.push_back({marker, 0});
        return true;
    }

    // An end tag; false when the parser ignores it.
    bool end(int tag)
    {
        acted_ = false;
        if (inFrameset_) {
            if (tag == GUMBO_TAG_FRAMESET && !stack_.empty() && stack_.back().tag == GUMBO_TAG_FRAMESET)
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
            if (!stack_.empty() && stack_.back().tag == GUMBO_TAG_FRAMESET)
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

private:
    static constexpr int marker = -1;

    enum class Space { html, svg, mathML };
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

    bool has(int tag) const { return counts_.count(tag) > 0 && counts_.at(tag) > 0; }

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
            const int tag = stack_[size_t(i)].tag;
            if (tag == GUMBO_TAG_SELECT && stack_[size_t(i)].space == Space::html)
                return i;
            if (tag != GUMBO_TAG_OPTION && tag != GUMBO_TAG_OPTGROUP)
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
        if (isIn(headings, tag) && !stack_.empty() && isIn(headings, stack_.back().tag))
            popThrough(depth() - 1);
        if (tag == GUMBO_TAG_LI)
            closeListItem({GUMBO_TAG_LI});
        else if (tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT)
            closeListItem({GUMBO_TAG_DD, GUMBO_TAG_DT});
        else if ((tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) && !stack_.empty()
                 && stack_.back().tag == GUMBO_TAG_OPTION)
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
        while (part >= 0 && !isIn(tableStructure, stack_[size_t(part)].tag))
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

    void push(int tag, Space space = Space::html)
    {
        const int serial = int(open_.size());
        open_.push_back(true);
        stack_.push_back({tag, serial, space});
        ++counts_[tag];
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
            closed(top);
            reopenPending_ = reopenPending_ || isIn(formatting, top.tag);
        }
    }

    void closed(const Open& element)
    {
        open_[size_t(element.serial)] = false;
        --counts_[element.tag];
        if (isIn(markers, element.tag)) {
            while (!formatting_.empty() && formatting_.back().tag != marker)
                formatting_.pop_back();
            if (!formatting_.empty())
                formatting_.pop_back();
        }
    }

    // The index of the nearest open element with the tag, unless an element of `scope` comes first; -1
    // otherwise.
    int inScope(int tag, const TagSet& scope) const
    {
        if (counts_.count(tag) == 0 || counts_.at(tag) == 0)
            return -1;
        for (int i = depth() - 1; i >= 0; --i) {
            if (stack_[size_t(i)].tag == tag)
                return i;
            if (isIn(scope, stack_[size_t(i)].tag))
                return -1;
        }
        return -1;
    }

    int nearestHeadingInScope() const
    {
        for (int i = depth() - 1; i >= 0; --i) {
            if (isIn(headings, stack_[size_t(i)].tag))
                return i;
            if (isIn(defaultScope, stack_[size_t(i)].tag))
                return -1;
        }
        return -1;
    }

    // <li>, <dd> and <dt> close an open one, unless a special element other than address, div or p
    // lies between.
    void closeListItem(std::initializer_list<int> closed)
    {
        for (int i = depth() - 1; i >= 0; --i) {
            const int tag = stack_[size_t(i)].tag;
            if (std::find(closed.begin(), closed.end(), tag) != closed.end()) {
                popThrough(i);
                return;
            }
            if (isIn(special, tag) && tag != GUMBO_TAG_ADDRESS && tag != GUMBO_TAG_DIV && tag != GUMBO_TAG_P)
                return;
        }
    }

    // The parser adds the table parts a cell or row needs; counted even where it would not.
    void addImpliedParents(int tag)
    {
        const int top = stack_.empty() ? GUMBO_TAG_UNKNOWN : stack_.back().tag;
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
            if (isIn(defaultScope, stack_[size_t(i)].tag) || isIn(special, stack_[size_t(i)].tag))
                return;
        }
        formatting_.erase(formatting_.begin() + entry);
        popThrough(at);
    }

    // Any other end tag closes the nearest open element of its name, unless a special element lies
    // between.
    void endOther(int tag)
    {
        if (counts_.count(tag) == 0 || counts_.at(tag) == 0)
            return;
        for (int i = depth() - 1; i >= 0; --i) {
            if (stack_[size_t(i)].tag == tag) {
                popThrough(i);
                return;
            }
            if (isIn(special, stack_[size_t(i)].tag))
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
};

// Tag names as numbers: the parser's own for the names it knows, new ones past them for the others.
class TagNames {
public:
    int id(const std::string& name)
    {
        const GumboTag known = gumbo_tagn_enum(name.data(), unsigned(name.size()));
        if (known != GUMBO_TAG_UNKNOWN)
            return known;
        return others_.try_emplace(name, int(GUMBO_TAG_LAST) + int(others_.size())).first->second;
    }

private:
    std::unordered_map<std::string, int> others_;
};

} // namespace

std::string MarkupReducer::reduce(std::string_view html, const WorkBudget& budget)
{
    std::string kept;
    kept.reserve(html.size());
    MarkupTokenizer tokenizer(html);
    MarkupToken token;
    TreeModel tree;
    TagNames names;
    // Whether the raw text that comes next is kept: not that of scripts and styles, nor that of an
    // element the parser does not insert as HTML (it would read the text as markup).
    bool keepRawText = false;
    // How many templates are open: their content is never shown, and the parser takes a time that grows
    // with the cube of their nesting to close them at the end of a page.
    int templates = 0;
    int elements = 0;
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
            kept += token.raw;
            break;
        case MarkupToken::Kind::rawText:
            if (keepRawText)
                kept += token.raw;
            break;
        case MarkupToken::Kind::doctype:
            // The doctype decides the parser's quirks; other declarations are left out.
            if (MarkupTokenizer::startsWithIgnoringCase(token.raw, "<!doctype"))
                kept += token.raw;
            break;
        case MarkupToken::Kind::comment:
            break;
        case MarkupToken::Kind::startTag: {
            keepRawText = false;
            if (token.name == "script" || token.name == "style")
                break;
            const int tag = names.id(token.name);
            const bool container = isIn(textContainers, tag);
            // Dropped whole: the parser must not close anything for it either.
            if (((tree.depth() >= maxDepth || elements >= maxElements) && !container)
                || !tree.start(tag, token.selfClosing))
                break;
            ++elements;
            keepRawText = container && tree.readsRawText();
            kept += '<';
            kept += token.name;
            if (token.attribute("hidden"))
                kept += " hidden";
            kept += token.selfClosing ? "/>" : ">";
            break;
        }
        case MarkupToken::Kind::endTag:
            keepRawText = false;
            if (token.name == "script" || token.name == "style")
                break;
            // An end tag the parser would ignore is left out: a flood of them under deep nesting would
            // cost the parser a walk down the open elements each. Not so </p> and </br>, which add
            // elements of their own.
            if (!tree.end(names.id(token.name)) && token.name != "p" && token.name != "br")
                break;
            kept += "</";
            kept += token.name;
            kept += '>';
            break;
        }
    }
    return kept;
}
