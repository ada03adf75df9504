#include "smartfill/PreviewValueFormatter.h"

QString PreviewValueFormatter::singleLine(const QString& text)
{
    // simplified() uses the white space set used throughout: category Z, tab, U+000A..U+000D, U+0085.
    return text.simplified();
}
