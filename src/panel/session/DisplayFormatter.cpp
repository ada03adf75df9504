/*
 * Turns whichever kind of content a row holds into its short display text by visiting the variant.
 */
#include "panel/session/DisplayFormatter.h"

#include "common/GraphemeText.h"

namespace {

constexpr qsizetype shortenedLength = 20;

// Joins several lambdas into one callable; std::visit does not compile if one alternative has no
// matching handler.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

QString shortened(QString text)
{
    // Breaks are replaced before the cut, each by its own space, so "\r\n" becomes two.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return GraphemeText::truncated(text, shortenedLength);
}

} // namespace

QString DisplayFormatter::popupDisplay(const CandidateItem& item)
{
    return std::visit(Overloaded{
                          [](const CandidateItem::QueueEntry& entry) { return shortened(entry.text); },
                          [](const Snippet& snippet) { return snippet.trigger + QStringLiteral("   ") + shortened(snippet.text); },
                          [](const SmartSource& source) { return shortened(source.title); },
                      },
                      item.content);
}
