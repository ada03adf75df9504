#include "sources/PageMarkup.h"

#include "sources/HTMLText.h"

#include <QRegularExpression>

QStringList PageMarkup::captureGroups(const QString& pattern, const QString& text)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    QStringList groups;
    if (!expression.isValid() || expression.captureCount() < 1)
        return groups;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.hasCaptured(1))
            groups.append(match.captured(1));
    }
    return groups;
}

std::optional<QString> PageMarkup::metaContent(const QString& name, const QString& html)
{
    const QString escaped = QRegularExpression::escape(name);
    const QString patterns[] = {
        QStringLiteral(R"(<meta[^>]+(?:property|name)=["'])") + escaped
            + QStringLiteral(R"(["'][^>]+content=["']([^"']+)["'][^>]*>)"),
        QStringLiteral(R"(<meta[^>]+content=["']([^"']+)["'][^>]+(?:property|name)=["'])") + escaped
            + QStringLiteral(R"(["'][^>]*>)"),
    };
    for (const QString& pattern : patterns) {
        const QRegularExpressionMatch match =
            QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).match(html);
        if (match.hasMatch())
            return HTMLText::decoded(match.captured(1)).trimmed();
    }
    return std::nullopt;
}

std::optional<QString> PageMarkup::extractTitle(const QString& html)
{
    static const QRegularExpression title(QStringLiteral(R"(<title[^>]*>([\s\S]*?)</title>)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = title.match(html);
    if (!match.hasMatch())
        return std::nullopt;
    const QString text = HTMLText::decoded(match.captured(1)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
