/*
 * Draws the HUD card: a gradient panel with either a wrapped message, which may have an action
 * button below it, or the count ring. What is shown comes from FeedbackViewState; its changed
 * signal runs syncWithState(), which creates, updates or drops the ring, sets up the button and
 * asks for a repaint. The ring's animations ask for repaints through ringStates_.onChanged, and
 * those states live in the view because rings come and go. paintEvent() and layoutButton() both
 * measure through messageLayout(), so that text and button are centred as one block.
 */
#include "hud/QueueFeedbackView.h"

#include "hud/FeedbackViewState.h"
#include "hud/HudShadow.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double padding = 18.0;
constexpr double cardHeight = 140.0;
constexpr double cardCornerRadius = 16.0;
constexpr double minimumTextScale = 0.82;

QColor rgb(double red, double green, double blue, double alpha = 1.0)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

QColor emptyColor()
{
    return rgb(1, 1, 1, 0.28);
}

FeedbackMotif motifFor(FeedbackStyle style)
{
    return style == FeedbackStyle::smart ? FeedbackMotif::smart : FeedbackMotif::queue;
}

// Greedy word wrap; a word longer than the line is broken between characters.
QStringList wrap(const QString& text, const QFontMetricsF& metrics, double width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        // Runs of spaces collapse into one because empty parts are skipped. An empty paragraph
        // still yields an empty line through the last append, so the result has at least one line.
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            line.clear();
            // The word starts a new line. If it fits, this loop rebuilds it whole; if not, it is
            // cut where the width is reached, and its tail stays in `line` for the next word to
            // join. The isEmpty() test lets a character wider than the line stand alone instead of
            // producing empty lines.
            for (const QChar character : word) {
                if (!line.isEmpty() && metrics.horizontalAdvance(line + character) > width) {
                    lines.append(line);
                    line.clear();
                }
                line += character;
            }
        }
        lines.append(line);
    }
    return lines;
}

// The pill-shaped action button: bold white text on a faint white fill with a faint outline.
class HudActionButton : public QAbstractButton {
public:
    explicit HudActionButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        // A click leaves the keyboard focus where it is.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        QFont buttonFont = font();
        buttonFont.setPixelSize(12);
        buttonFont.setWeight(QFont::Bold);
        setFont(buttonFont);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // This leaves 12 units on either side of the text and 7 above and below it.
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 24)), int(std::ceil(metrics.height() + 14)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a unit inward, the 1-unit outline lies wholly inside the widget instead of being
        // half clipped at its edge.
        const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(pill, 7, 7);
        painter.fillPath(path, rgb(1, 1, 1, isDown() ? 0.26 : 0.16));
        painter.strokePath(path, QPen(rgb(1, 1, 1, 0.24), 1));
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

QueueFeedbackView::QueueFeedbackView(FeedbackViewState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , ringStates_(this)
    , button_(new HudActionButton(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    button_->hide();
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click, so the button runs the action of the content shown at that time.
        if (state_.action)
            state_.action();
    });
    ringStates_.onChanged = [this] { update(); };
    connect(&state_, &FeedbackViewState::changed, this, &QueueFeedbackView::syncWithState);
    // The state may already hold content, for which no signal would come.
    syncWithState();
}

QColor QueueFeedbackView::cardTopColor(FeedbackStyle style)
{
    return style == FeedbackStyle::smart ? rgb(0.753, 0.416, 0.78) : rgb(0.02, 0.69, 0.67);
}

QColor QueueFeedbackView::cardBottomColor(FeedbackStyle style)
{
    return style == FeedbackStyle::smart ? rgb(0.259, 0.22, 0.576) : rgb(0.23, 0.27, 0.47);
}

QColor QueueFeedbackView::filledColor(FeedbackStyle style)
{
    return style == FeedbackStyle::smart ? rgb(1.0, 0.216, 0.78) : rgb(0.07, 1.0, 0.75);
}

QRectF QueueFeedbackView::cardRect() const
{
    // Less the padding of 18 on each side, this leaves the text 184 units with an action and 104
    // without.
    const double width = state_.actionTitle() ? 220.0 : 140.0;
    const QPointF center = QRectF(rect()).center();
    return QRectF(center.x() - width / 2, center.y() - cardHeight / 2, width, cardHeight);
}

void QueueFeedbackView::syncWithState()
{
    // The ring is part of the view only while a count and no message is shown.
    const bool showsRing = !state_.message() && state_.count();
    if (!showsRing) {
        delete rings_;
    } else if (!rings_) {
        // A new ring takes the count over at once, while an existing one animates to it: a change
        // from 3 to 4 springs only if the ring was already there.
        rings_ = new IndicatorRings(*state_.count(), maxSegments, motifFor(state_.style()), emptyColor(),
                                    filledColor(state_.style()), ringStates_, this);
    } else {
        rings_->setLook(motifFor(state_.style()), filledColor(state_.style()));
        rings_->setCount(*state_.count());
    }

    const bool showsButton = state_.message() && state_.actionTitle();
    // Text and visibility are set before layoutButton(), which takes the size from the text and
    // does nothing for a hidden button.
    button_->setText(state_.actionTitle().value_or(QString()));
    button_->setVisible(showsButton);
    layoutButton();
    update();
}

QueueFeedbackView::MessageLayout QueueFeedbackView::messageLayout() const
{
    const bool hasAction = state_.actionTitle().has_value();
    const int maxLines = hasAction ? 2 : 3;
    const double width = cardRect().width() - 2 * padding;
    const QString text = state_.message().value_or(QString());
    MessageLayout layout;
    layout.font = font();
    layout.font.setPixelSize(hasAction ? 13 : 14);
    layout.font.setWeight(QFont::DemiBold);
    // The text shrinks, down to 0.82 of its size, until it fits its lines. Desktop fonts run wider than
    // the one the card was drawn for, so a condensed face is tried before anything is cut.
    for (const int stretch : {int(QFont::Unstretched), int(QFont::Condensed)}) {
        layout.font.setStretch(stretch);
        const QFontMetricsF metrics(layout.font);
        // The scale falls from 1.00 to 0.82 in steps of 0.01, and the tolerance keeps accumulated
        // rounding from losing the last step. Lines are wrapped in unscaled units, so a smaller
        // scale allows longer lines: 104 units become about 126.8 at 0.82.
        for (double scale = 1.0; scale >= minimumTextScale - 1e-9; scale -= 0.01) {
            layout.scale = scale;
            layout.lines = wrap(text, metrics, width / scale);
            if (layout.lines.size() <= maxLines)
                return layout;
        }
    }
    // Nothing fitted, so the layout now holds the condensed font at the smallest scale. With 5
    // lines where 3 are allowed, the first two stay and the other three are joined and elided into
    // the third.
    const QString kept = layout.lines.mid(maxLines - 1).join(QLatin1Char(' '));
    layout.lines = layout.lines.mid(0, maxLines - 1);
    layout.lines.append(QFontMetricsF(layout.font).elidedText(kept, Qt::ElideRight, width / layout.scale));
    return layout;
}

double QueueFeedbackView::messageBlockHeight(const MessageLayout& layout) const
{
    return QFontMetricsF(layout.font).lineSpacing() * layout.scale * layout.lines.size();
}

void QueueFeedbackView::layoutButton()
{
    // isHidden() reflects the button's own setting, so a button switched on before its window is
    // shown still gets its place; isVisible() would be false at that point.
    if (button_->isHidden())
        return;
    const QRectF card = cardRect();
    const QSize size = button_->sizeHint();
    const double total = messageBlockHeight(messageLayout()) + 12 + size.height();
    // The button sits at the bottom of the centred block: a text of 34 and a button of 29 make 75
    // with the gap, and the button starts 8.5 below the card's centre.
    const double top = card.center().y() - total / 2 + (total - size.height());
    button_->setGeometry(int(std::lround(card.center().x() - size.width() / 2.0)), int(std::lround(top)),
                         size.width(), size.height());
}

void QueueFeedbackView::resizeEvent(QResizeEvent*)
{
    // The card is centred in the widget, so a new size moves the button's place too.
    layoutButton();
}

void QueueFeedbackView::showEvent(QShowEvent*)
{
    ringStates_.pulse.setPaused(false);
}

void QueueFeedbackView::hideEvent(QHideEvent*)
{
    // A full ring pulses for as long as it stays full, so the pulse is held while the view is out
    // of sight.
    ringStates_.pulse.setPaused(true);
}

void QueueFeedbackView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRectF card = cardRect();
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, cardCornerRadius, cardCornerRadius);
    QLinearGradient gradient(card.topLeft(), card.bottomLeft());
    gradient.setColorAt(0.0, cardTopColor(state_.style()));
    gradient.setColorAt(1.0, cardBottomColor(state_.style()));
    const qreal scale = HudShadow::deviceScale(painter);
    // The blurred image is kept and made again only for a new card size or scale. It is rendered
    // for a card at (0, 0), so it can be reused wherever the card lies.
    if (card.size() != cardShadowSize_ || scale != cardShadowScale_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(), card.size()), cardCornerRadius, cardCornerRadius);
        // Only the coverage of the shape matters here, since render() replaces its colour. A blur
        // radius of 12 gives an origin of (-19, -19), which is added to the card's corner when the
        // image is drawn.
        cardShadow_ = HudShadow::render(QRectF(QPointF(), card.size()), rgb(0, 0, 0, 0.4), 12.0, scale,
                                        [&](QPainter& target) { target.fillPath(shape, Qt::black); });
        cardShadowSize_ = card.size();
        cardShadowScale_ = scale;
    }
    painter.drawImage(card.topLeft() + cardShadow_.origin + QPointF(0, 6), cardShadow_.image);
    painter.fillPath(cardPath, gradient);

    if (state_.message()) {
        const MessageLayout layout = messageLayout();
        const double lineHeight = QFontMetricsF(layout.font).lineSpacing() * layout.scale;
        // The same gap and button height as in layoutButton(); if the two differed, text and
        // button would drift apart or overlap.
        const double buttonBlock = button_->isHidden() ? 0.0 : 12.0 + button_->height();
        double top = card.center().y() - (messageBlockHeight(layout) + buttonBlock) / 2;
        painter.setFont(layout.font);
        painter.setPen(Qt::white);
        for (const QString& line : layout.lines) {
            painter.save();
            painter.translate(card.center().x(), top);
            painter.scale(layout.scale, layout.scale);
            // The painter is scaled here, so width and line height are divided by the scale to
            // come out at their intended size on the card.
            const double width = card.width() / layout.scale;
            painter.drawText(QRectF(-width / 2, 0, width, lineHeight / layout.scale), Qt::AlignHCenter | Qt::AlignTop,
                             line);
            painter.restore();
            top += lineHeight;
        }
    } else if (rings_) {
        const QPointF center = card.center();
        rings_->paint(painter, QRectF(center.x() - 70, center.y() - 70, 140, 140));
    }
}
