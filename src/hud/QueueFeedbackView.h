#pragma once

#include "hud/FeedbackStyle.h"
#include "hud/HudShadow.h"
#include "hud/IndicatorRings.h"

#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class FeedbackViewState;

// The HUD's content: a rounded gradient card showing the message (with an optional action button) or,
// without a message, the count ring.
class QueueFeedbackView : public QWidget {
    Q_OBJECT

public:
    // How the message is set: the wrapped lines and the font scale that made them fit.
    struct MessageLayout {
        QFont font;
        double scale = 1.0;
        QStringList lines;
    };

    static constexpr int maxSegments = 10;

    explicit QueueFeedbackView(FeedbackViewState& state, QWidget* parent = nullptr);

    // The card, centred in the view: 140 high, 140 wide or 220 with an action button.
    QRectF cardRect() const;
    // The ring while the count is shown, else null.
    IndicatorRings* rings() const { return rings_; }
    IndicatorRingStates& ringStates() { return ringStates_; }
    // The action button; hidden without an action title.
    QAbstractButton* actionButton() const { return button_; }
    MessageLayout messageLayout() const;

    // The card's gradient colours and the ring's filled colour of a style.
    static QColor cardTopColor(FeedbackStyle style);
    static QColor cardBottomColor(FeedbackStyle style);
    static QColor filledColor(FeedbackStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The endless pulse of a full ring rests while the HUD is hidden.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncWithState();
    void layoutButton();
    double messageBlockHeight(const MessageLayout& layout) const;

    // The card's shadow depends only on the card's size, so it is made once per size.
    HudShadow::Image cardShadow_;
    QSizeF cardShadowSize_;
    qreal cardShadowScale_ = 0.0;

    FeedbackViewState& state_;
    IndicatorRingStates ringStates_;
    QPointer<IndicatorRings> rings_;
    QAbstractButton* button_;
};
