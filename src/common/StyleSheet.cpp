/*
 * Writes a colour as text, alpha as a fraction to three decimals: 128 gives 0.502.
 */
#include "common/StyleSheet.h"

#include <QColor>

namespace StyleSheet {

QString rgba(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

} // namespace StyleSheet
