#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace testsupport {

// A button's or a label's text as the screen shows it and a screen reader reads it: without mnemonic
// markers, and with markup rendered when the widget takes its text as markup.
inline QString shownText(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace testsupport
