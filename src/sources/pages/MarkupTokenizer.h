#pragma once

#include <string>
#include <string_view>
#include <vector>

// One piece of HTML as the tokenizer hands it out.
struct MarkupToken {
    enum class Kind {
        text,     // characters between tags, as written (references unresolved)
        rawText,  // the content of a script, style, title, textarea, xmp, iframe, noembed, noframes or plaintext
        startTag,
        endTag,
        comment,
        doctype,  // <!DOCTYPE ...>, and other markup declarations and processing instructions
    };
    struct Attribute {
        std::string_view name; // as written
        std::string_view value; // as written, without its quotes
    };

    Kind kind = Kind::text;
    // The token's bytes as written, tag delimiters included.
    std::string_view raw;
    // Start and end tags: the name in lower case.
    std::string name;
    // Start tags: the attributes in order, repeats included; at most MarkupTokenizer::maxAttributes.
    std::vector<Attribute> attributes;
    // Start tags written "<name ... />".
    bool selfClosing = false;

    // The value of the first attribute with this name (letter case ignored); none when absent.
    const Attribute* attribute(std::string_view lowerCaseName) const;
};

// Cuts UTF-8 HTML into tokens in one pass, as a browser's tokenizer finds the tags: a tag ends at the
// first '>' outside a quoted attribute value, the content of raw-text elements (scripts, styles, the
// title, ...) runs to its end tag, and a comment runs to "-->". Every byte belongs to exactly one token;
// a tag, comment or raw text that never ends runs to the end of the input. Linear in the input.
class MarkupTokenizer {
public:
    // A tag's attributes past this many are read over and left out: no element of a page has more, and
    // a tag of millions would cost memory for each.
    static constexpr size_t maxAttributes = 256;

    explicit MarkupTokenizer(std::string_view html)
        : html_(html)
    {
    }

    // The next token; false at the end of the input.
    bool next(MarkupToken& token);

    // Whether the text starts with the word, ASCII letters compared without case.
    static bool startsWithIgnoringCase(std::string_view text, std::string_view lowerCaseWord);

private:
    void readTag(MarkupToken& token);
    bool readAttributes(MarkupToken& token);
    size_t endOfRawText(std::string_view lowerCaseName) const;

    std::string_view html_;
    size_t at_ = 0;
    // The raw-text element whose content comes next, or empty.
    std::string pendingRawText_;
};
