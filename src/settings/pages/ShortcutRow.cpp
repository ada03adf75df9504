/*
 * Builds a row from a title, a recorder and a reset button, and passes the user's actions on
 * through the row's two callbacks. The combination on show lives in the recorder; the row keeps
 * only its action.
 */
#include "settings/pages/ShortcutRow.h"

#include "shortcuts/ShortcutRecorderView.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/widgets/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

ShortcutRow::ShortcutRow(ShortcutAction action, const Shortcut& shortcut, QWidget* parent)
    : QWidget(parent)
    , action_(action)
{
    QLabel* titleLabel = SettingsStyle::label(title(action), 13);
    recorder = new ShortcutRecorderView(action, shortcut);
    // The callback is looked up when a combination arrives, so the owner may set it after
    // construction. The check is needed because calling an empty std::function throws.
    recorder->onChanged = [this](const Shortcut& recorded) {
        if (onShortcutChanged)
            onShortcutChanged(recorded);
    };

    resetButton = new QToolButton;
    resetButton->setAutoRaise(true);
    resetButton->setIcon(SymbolIcon::pixmap(QStringLiteral("arrow.counterclockwise"), 14, SettingsStyle::secondary(), 2));
    resetButton->setIconSize(QSize(14, 14));
    resetButton->setToolTip(QStringLiteral("Reset to default"));
    resetButton->setAccessibleName(QStringLiteral("Reset to default"));
    resetButton->setCursor(Qt::PointingHandCursor);
    resetButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // A click is only reported: the recorder keeps the old combination until the owner calls
    // setShortcut.
    connect(resetButton, &QToolButton::clicked, this, [this] {
        if (onReset)
            onReset();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(titleLabel, 1);
    layout->addWidget(recorder);
    layout->addWidget(resetButton);
}

void ShortcutRow::setShortcut(const Shortcut& shortcut)
{
    recorder->setShortcut(shortcut);
}
