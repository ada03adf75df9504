/*
 * Edits the history limit, its Unlimited switch and the delete-after-paste switch. The limit and
 * the switch are copied from the draft in the constructor; the draft is not kept or written back,
 * so changes leave only through the callbacks. A change to either updates the copy first, then
 * redraws with showLimit(), then tells the owner. Unlimited leaves the number alone, so switching
 * it off brings the old limit back. The delete switch has no copy: its checkbox holds the state.
 */
#include "settings/pages/QueueSettingsCard.h"

#include "settings/widgets/SettingsDivider.h"
#include "settings/SettingsDraft.h"
#include "settings/widgets/SettingsStyle.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Both ends are included. They bound the steps, not the number taken from the draft.
constexpr int minimumLimit = 1;
constexpr int maximumLimit = 999;

// A title over a smaller secondary line.
QVBoxLayout* titleAndDetail(const QString& title, const QString& detail)
{
    // Made without a parent: the caller's addLayout() takes over the stack and its labels.
    auto* stack = new QVBoxLayout;
    stack->setSpacing(3);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(SettingsStyle::label(title, 13));
    QLabel* detailLabel = SettingsStyle::label(detail, 11, QFont::Normal, SettingsStyle::secondary());
    detailLabel->setWordWrap(true);
    stack->addWidget(detailLabel);
    return stack;
}

QToolButton* arrowButton(Qt::ArrowType arrow, const QString& name)
{
    auto* button = new QToolButton;
    button->setArrowType(arrow);
    // The button shows only an arrow, so this name is what assistive tools can read out.
    button->setAccessibleName(name);
    button->setFixedSize(18, 12);
    // Holding the arrow down repeats clicked(), and each repeat is a full step with its own
    // callback.
    button->setAutoRepeat(true);
    return button;
}

} // namespace

QueueSettingsCard::QueueSettingsCard(const SettingsDraft& draft, QWidget* parent)
    : SettingsCard(parent)
    , historyLimit_(draft.historyLimit)
    , unlimited_(draft.historyLimitUnlimited)
{
    content()->addWidget(makeLimitRow());
    content()->addWidget(new SettingsDivider(Qt::Horizontal, 0.5, 16));
    content()->addWidget(makeDeleteRow());
    // The toggled handler is already connected and may run here; its check for an empty callback
    // matters, as the owner can set one only after construction.
    deletePastedToggle->setChecked(draft.deletePastedQueueItems);
    // Needs the label, the stepper and its opacity effect, which makeLimitRow() has created by
    // now.
    showLimit();
}

QWidget* QueueSettingsCard::makeLimitRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(titleAndDetail(QStringLiteral("Saved text items"),
                                     QStringLiteral("Default is 10. Turn on Unlimited to keep every copied item.")),
                      1);

    unlimitedToggle = new QCheckBox(QStringLiteral("Unlimited"));
    unlimitedToggle->setFont(SettingsStyle::font(12));
    // Set before connecting: a toggle reported here would run showLimit() while the stepper does
    // not exist yet.
    unlimitedToggle->setChecked(unlimited_);
    connect(unlimitedToggle, &QCheckBox::toggled, this, [this](bool on) {
        unlimited_ = on;
        showLimit();
        if (onHistoryLimitUnlimitedChanged)
            onHistoryLimitUnlimitedChanged(on);
    });

    auto* controls = new QVBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(unlimitedToggle, 0, Qt::AlignRight);
    controls->addWidget(makeStepper(), 0, Qt::AlignRight);
    layout->addLayout(controls);
    return row;
}

QWidget* QueueSettingsCard::makeStepper()
{
    stepper_ = new QWidget;
    stepperLabel_ = new QLabel;
    stepperLabel_->setFont(SettingsStyle::monospacedFont(13, QFont::Medium));
    // Holds the column's width steady, so the arrows don't shift when the number goes from 9 to 10
    // or 99 to 100.
    stepperLabel_->setMinimumWidth(78);
    stepperLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    stepUpButton = arrowButton(Qt::UpArrow, QStringLiteral("Increase"));
    stepDownButton = arrowButton(Qt::DownArrow, QStringLiteral("Decrease"));
    connect(stepUpButton, &QToolButton::clicked, this, [this] { stepHistoryLimit(1); });
    connect(stepDownButton, &QToolButton::clicked, this, [this] { stepHistoryLimit(-1); });

    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(stepUpButton);
    arrows->addWidget(stepDownButton);
    auto* layout = new QHBoxLayout(stepper_);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stepperLabel_);
    layout->addLayout(arrows);
    // showLimit() casts this effect to QGraphicsOpacityEffect without a check, so the two must
    // change together. The stepper owns it.
    stepper_->setGraphicsEffect(new QGraphicsOpacityEffect(stepper_));
    return stepper_;
}

QWidget* QueueSettingsCard::makeDeleteRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(8);
    layout->setContentsMargins(16, 16, 16, 16);
    deletePastedToggle = new QCheckBox;
    deletePastedToggle->setAccessibleName(QStringLiteral("Delete items after paste"));
    connect(deletePastedToggle, &QCheckBox::toggled, this, [this](bool on) {
        if (onDeletePastedQueueItemsChanged)
            onDeletePastedQueueItemsChanged(on);
    });
    // Keeps the box beside the title when the detail text wraps onto more lines.
    layout->addWidget(deletePastedToggle, 0, Qt::AlignTop);
    layout->addLayout(titleAndDetail(QStringLiteral("Delete items after paste"),
                                     QStringLiteral("Off by default. When enabled, pasted Queue items are removed automatically.")),
                      1);
    return row;
}

void QueueSettingsCard::stepHistoryLimit(int by)
{
    // The arrows are disabled in this state; the test also covers calls that don't come from them.
    if (unlimited_)
        return;
    // From 10, a step of 1 gives 11. From 999 it gives 1000, clamped back to 999, and from 1 a
    // step of -1 gives 0, clamped back to 1; both then count as no change, so nothing is redrawn
    // or reported.
    const int stepped = std::clamp(historyLimit_ + by, minimumLimit, maximumLimit);
    if (stepped == historyLimit_)
        return;
    historyLimit_ = stepped;
    showLimit();
    if (onHistoryLimitChanged)
        onHistoryLimitChanged(historyLimit_);
}

QString QueueSettingsCard::stepperText() const
{
    return stepperLabel_->text();
}

bool QueueSettingsCard::isStepperEnabled() const
{
    // isEnabled() takes the parents into account, so this is also false while the whole card is
    // disabled.
    return stepper_->isEnabled();
}

void QueueSettingsCard::showLimit()
{
    stepperLabel_->setText(unlimited_ ? QStringLiteral("Unlimited") : QString::number(historyLimit_));
    // Disabling the container disables both arrows with it. The opacity is set separately, to fade
    // the label and arrows as one.
    stepper_->setEnabled(!unlimited_);
    static_cast<QGraphicsOpacityEffect*>(stepper_->graphicsEffect())->setOpacity(unlimited_ ? 0.5 : 1.0);
}
