/*
 * Turns a SmartFillRequest into the text of the two chat messages and derives which labels, from
 * which sources, the answer is to hold. systemPrompt() is constant, while userPrompt() joins the
 * mode, the fixed rules and one described section after another in a fixed order. expectedLabels()
 * and expectedSource() belong together: the position of a label in the first is the index to pass
 * to the second, and requestedItemsDescription() writes the pairs out as the numbered list the
 * model has to follow. Nothing here changes the request or keeps state between calls.
 */
#include "smartfill/ai/SmartFillPrompt.h"

#include "common/GraphemeText.h"
#include "common/JsonObjectReader.h"

#include <algorithm>
#include <utility>

namespace {

// Ids take their spelling from uuidJson, so the requested items and the source sections show the
// same text for the same source and the model can match the two.
QString uuidText(const QUuid& id)
{
    return uuidJson(id).toString();
}

// An absent value is written as the word nil, while a present but empty string stays empty, so the
// two remain distinguishable in the prompt.
QString orNil(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("nil");
}

QString orNil(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QStringLiteral("nil");
}

// A header between double quotes, with quotes, backslashes and control characters escaped.
QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out.append(QChar(u'\\')).append(c);
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
        else
            out += c;
    }
    return out + QChar(u'"');
}

// Each header is quoted before joining, so a comma inside a header cannot be taken for the
// separator: the headers a,b and c give ["a,b", "c"]. No headers give [].
QString headerList(const QStringList& headers)
{
    QStringList items;
    for (const QString& header : headers)
        items.append(quoted(header));
    return QChar(u'[') + items.join(QStringLiteral(", ")) + QChar(u']');
}

// Folds three cases into none: no target context, no field name, and a name of white space only.
// Callers therefore need a single check, and a name they receive is never empty.
std::optional<QString> trimmedFieldName(const SmartFillRequest& request)
{
    if (!request.targetContext || !request.targetContext->fieldName)
        return std::nullopt;
    const QString name = request.targetContext->fieldName->trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// The fixed middle part of the user prompt, built once and then shared. The empty strings become
// blank lines between the blocks when userPrompt() joins everything with line feeds. The rules
// refer to the "requested items listed below", so this list has to stay ahead of that section.
const QStringList& userPromptRules()
{
    static const QStringList lines = {
        QStringLiteral("Mode behavior:"),
        QStringLiteral("- cell: return exactly one item for the active field/cell."),
        QStringLiteral("- row: return one item per requested header for the selected source."),
        QStringLiteral("- column: return one item per requested row/source pair, preserving source order."),
        QString(),
        QStringLiteral("Rules:"),
        QStringLiteral("- Return exactly one JSON object: {\"items\":[...]}."),
        QStringLiteral("- Return exactly the requested items listed below, in the same order."),
        QStringLiteral("- Do not add, remove, merge, rename, or reorder items."),
        QStringLiteral("- Each item.label must match the requested label exactly, character-for-character."),
        QStringLiteral("- Use only the source assigned to that requested item."),
        QStringLiteral("- Set item.sourceID to the requested sourceID."),
        QStringLiteral("- Use rowOffset 0 and columnOffset 0 unless a target offset is explicitly provided."),
        QStringLiteral("- Extract the best source-supported value from the assigned source rawText."),
        QStringLiteral("- If the assigned source does not contain a usable value for the requested label, set value "
                       "to \"\" and isEnabled to false."),
        QStringLiteral("- Never use \"Not found\", \"N/A\", \"unknown\", \"none\", \"-\", or similar placeholder text."),
        QStringLiteral("- Never omit isEnabled."),
        QStringLiteral("- Set isEnabled to true only when value is non-empty and directly supported by the assigned "
                       "source rawText."),
        QStringLiteral("- Apply the common format instruction to every item only after extracting a "
                       "source-supported value."),
        QStringLiteral("- Apply label-specific format instructions only to matching labels and only after extracting "
                       "a source-supported value."),
        QStringLiteral("- Format instructions may transform wording, length, language, currency/date style, or "
                       "summary style, but must not add facts, numbers, claims, ratings, prices, or details not "
                       "present in the extracted value/source text."),
        QStringLiteral("- If source text contains conflicting values, prefer the value closest to the requested label, "
                       "metadata key, table row, or visible product section."),
        QStringLiteral("- If there are multiple plausible values and no clear closest match, choose the most prominent "
                       "product/page-level value."),
        QStringLiteral("- Preserve original numbers, currency symbols, units, names, and proper nouns unless a "
                       "matching format instruction explicitly asks to convert them."),
        QStringLiteral("- For summaries, summarize only relevant review/description text that is present in the "
                       "source. Prefer concise Japanese if the source is Japanese."),
        QString(),
        QStringLiteral("Common e-commerce aliases:"),
        QStringLiteral("- product name/title/item name/商品名"),
        QStringLiteral("- price/current price/sale price/価格/税込"),
        QStringLiteral("- platform/store/seller/shop/ショップ/販売元"),
        QStringLiteral("- rating/stars/評価/星"),
        QStringLiteral("- reviews/review count/レビュー件数/口コミ件数"),
        QStringLiteral("- overview/description/概要/説明"),
        QStringLiteral("- review summary/pros/cons/レビュー要約/良い点/悪い点"),
    };
    return lines;
}

} // namespace

// Holds nothing from the request, so the text is the same for all modes. The sample object names
// the six keys of an item, and the rules in userPromptRules() refer to the same keys; a change to
// a key has to be made in both places.
QString SmartFillPrompt::systemPrompt()
{
    return QStringList{
        QStringLiteral("You generate JSON-only Smart Fill previews for Vendrigal."),
        QString(),
        QStringLiteral("Return exactly one JSON object with an items array."),
        QStringLiteral("Do not include markdown, commentary, explanations, or extra keys."),
        QString(),
        QStringLiteral("Core task:"),
        QStringLiteral("Extract values from the assigned Smart Source rawText only."),
        QStringLiteral("Use aliases only to identify where a value appears in the assigned source text."),
        QStringLiteral("Do not guess, infer, invent, or create fallback values."),
        QString(),
        QStringLiteral("Each item must use exactly this shape:"),
        QStringLiteral("{\"label\":\"Field name\",\"value\":\"Extracted value\",\"isEnabled\":true,"
                       "\"sourceID\":\"source-uuid\",\"rowOffset\":0,\"columnOffset\":0}"),
    }
        .join(QChar(u'\n'));
}

QString SmartFillPrompt::userPrompt(const SmartFillRequest& request)
{
    QStringList lines{QStringLiteral("Mode: ") + rawValue(request.mode), QString()};
    lines += userPromptRules();
    // Each heading is followed by one string, which may itself span several lines. The describing
    // methods called here write "none" when they have nothing to say, so these headings are not
    // left bare. The sources come last and are added separately below.
    lines += {
        QString(),
        QStringLiteral("Requested items:"),
        requestedItemsDescription(request),
        QString(),
        QStringLiteral("Common format instruction:"),
        commonFormatInstructionDescription(request),
        QString(),
        QStringLiteral("Label-specific format instructions:"),
        formatInstructionsDescription(request),
        QString(),
        QStringLiteral("Target context:"),
        targetContextDescription(request),
        QString(),
        QStringLiteral("Selected source or Sources in order:"),
    };
    // A column without sources has nothing under the last heading, not even an empty line.
    const QString sources = sourcesDescription(request);
    if (!sources.isEmpty())
        lines.append(sources);
    return lines.join(QChar(u'\n'));
}

std::optional<QStringList> SmartFillPrompt::expectedLabels(const SmartFillRequest& request)
{
    // The switch has no default, which lets the compiler warn when a mode is added but not
    // handled. The return after it is reached only by a value outside the enumerators.
    switch (request.mode) {
    case SmartFillMode::cell:
        if (const auto name = trimmedFieldName(request))
            return QStringList{*name};
        return std::nullopt;
    case SmartFillMode::column: {
        const auto name = trimmedFieldName(request);
        if (!name)
            return std::nullopt;
        // One label per source, all alike: with the field "Price" and three sources the list is
        // Price, Price, Price, and expectedSource() tells them apart by position.
        return QStringList(request.sources.size(), *name);
    }
    case SmartFillMode::row: {
        if (!request.targetContext)
            return std::nullopt;
        QStringList labels;
        // Dropped headers close the gap, so a position in the result is not a column position. The
        // headers " Name ", "" and "Price" give Name and Price, with Price at index 1 instead of
        // 2. Repeated headers are kept, each as a label of its own.
        for (const QString& header : request.targetContext->neighboringHeaders) {
            if (const QString label = header.trimmed(); !label.isEmpty())
                labels.append(label);
        }
        if (labels.isEmpty())
            return std::nullopt;
        return labels;
    }
    }
    return std::nullopt;
}

std::optional<SmartSource> SmartFillPrompt::expectedSource(const SmartFillRequest& request, qsizetype index)
{
    // Cell and row requests read one source for all their labels, so the index plays no part and
    // is not checked. The result is none when no source is selected.
    if (request.mode != SmartFillMode::column)
        return request.selectedSource;
    if (index >= 0 && index < request.sources.size())
        return request.sources.at(index);
    return std::nullopt;
}

// The limit applies to each source, not to the whole prompt. A column request repeats its excerpt
// for every source, so ten long sources can already bring 10 x 8000 = 80000 characters, whereas
// cell and row requests carry a single excerpt.
qsizetype SmartFillPrompt::rawTextLimit(SmartFillMode mode)
{
    switch (mode) {
    case SmartFillMode::cell:
        return 18000;
    case SmartFillMode::column:
        return 8000;
    case SmartFillMode::row:
        return 24000;
    }
    return 0;
}

QString SmartFillPrompt::requestedItemsDescription(const SmartFillRequest& request)
{
    // A request without usable labels and a column without sources look the same from here on:
    // both give an empty list and the text "none".
    const QStringList labels = expectedLabels(request).value_or(QStringList());
    if (labels.isEmpty())
        return QStringLiteral("none");
    QStringList lines;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const auto source = expectedSource(request, i);
        // Numbers start at 1, so index 0 gives a line beginning 1. label="Price". The three values
        // are passed in one arg() call, which fills the places in a single pass; with chained
        // calls, a label containing %3 would have the source id put into it.
        lines.append(QStringLiteral("%1. label=\"%2\", sourceID=%3")
                         .arg(QString::number(i + 1), labels.at(i),
                              source ? uuidText(source->id) : QStringLiteral("nil")));
    }
    return lines.join(QChar(u'\n'));
}

QString SmartFillPrompt::commonFormatInstructionDescription(const SmartFillRequest& request)
{
    // Only the ends are trimmed, so an instruction of several lines keeps its inner line breaks.
    // One made of white space alone counts as not given.
    const QString instruction = request.commonFormatInstruction.trimmed();
    return instruction.isEmpty() ? QStringLiteral("none") : instruction;
}

QString SmartFillPrompt::formatInstructionsDescription(const SmartFillRequest& request)
{
    // Sorted by label in code-point order, which is the byte order of UTF-8.
    std::vector<std::pair<QByteArray, QString>> lines;
    // The instruction is trimmed and dropped when blank, but its label is written exactly as
    // stored. An entry Price with the instruction " no decimals " gives the line "- Price: no
    // decimals".
    for (auto it = request.formatInstructions.cbegin(); it != request.formatInstructions.cend(); ++it) {
        const QString instruction = it.value().trimmed();
        if (!instruction.isEmpty())
            lines.emplace_back(it.key().toUtf8(), QStringLiteral("- ") + it.key() + QStringLiteral(": ") + instruction);
    }
    if (lines.empty())
        return QStringLiteral("none");
    // Sorting makes the text independent of the container's own order. The UTF-8 bytes are the key
    // because QString compares UTF-16 units, which differs beyond the basic plane: U+1F600 begins
    // with the unit D83D and would come before U+FF5E, while its first byte F0 puts it after EF.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList text;
    for (const auto& line : lines)
        text.append(line.second);
    return text.join(QChar(u'\n'));
}

// Without a context the whole section is "none"; with one, all five lines appear and absent values
// read nil. Field name and headers are shown as the request holds them, untrimmed and with empty
// headers included, so they can differ from the labels under the requested items.
QString SmartFillPrompt::targetContextDescription(const SmartFillRequest& request)
{
    if (!request.targetContext)
        return QStringLiteral("none");
    const SmartFillTargetContext& context = *request.targetContext;
    return QStringList{
        QStringLiteral("activeCell: ") + orNil(context.activeCell),
        QStringLiteral("activeRow: ") + orNil(context.activeRow),
        QStringLiteral("activeColumn: ") + orNil(context.activeColumn),
        QStringLiteral("fieldName: ") + orNil(context.fieldName),
        QStringLiteral("neighboringHeaders: ") + headerList(context.neighboringHeaders),
    }
        .join(QChar(u'\n'));
}

QString SmartFillPrompt::sourceDescription(const SmartSource& source, const SmartFillRequest& request)
{
    // The count covers the whole raw text before trimming, whereas the excerpt is trimmed first
    // and then cut, so leading white space uses up none of the limit. In column mode a source of
    // 10000 characters reports 10000 but supplies at most 8000, which shows that the text was
    // shortened.
    return QStringList{
        QStringLiteral("id=") + uuidText(source.id),
        QStringLiteral("title=") + source.title,
        QStringLiteral("preview=") + source.preview,
        QStringLiteral("rawTextCharacterCount=") + QString::number(GraphemeText::count(source.rawText)),
        QStringLiteral("rawText=") + GraphemeText::prefix(source.rawText.trimmed(), rawTextLimit(request.mode)),
    }
        .join(QChar(u'\n'));
}

QString SmartFillPrompt::sourcesDescription(const SmartFillRequest& request)
{
    if (request.mode != SmartFillMode::column)
        return request.selectedSource ? sourceDescription(*request.selectedSource, request) : QStringLiteral("none");
    QStringList entries;
    // The numbers match those of the requested items, because both lists walk the sources in order
    // and start at 1. Only the first line of an entry carries the number, as in "2. id=", and the
    // other fields follow on lines of their own.
    for (qsizetype i = 0; i < request.sources.size(); ++i)
        entries.append(QString::number(i + 1) + QStringLiteral(". ") + sourceDescription(request.sources.at(i), request));
    return entries.join(QChar(u'\n'));
}
