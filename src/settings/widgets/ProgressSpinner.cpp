/*
 * Paints eight spokes and moves the darkest one on every 100 ms, so a full turn takes 800 ms. The
 * timer runs only between the show and hide events, and step_ outlasts hiding, so the ring resumes
 * where it stopped.
 */
#include "settings/widgets/ProgressSpinner.h"

#include "settings/widgets/SettingsStyle.h"

#include <QPainter>
#include <QtMath>

namespace {

constexpr int spokes = 8;
constexpr auto frameInterval = std::chrono::milliseconds(100);

} // namespace

ProgressSpinner::ProgressSpinner(int side, QWidget* parent)
    : QWidget(parent)
    , color_(SettingsStyle::secondary())
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(frameInterval);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokes;
        update();
    });
}

void ProgressSpinner::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_.start();
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    // One pixel is left at the rim for the round caps, which reach half a pen width past the
    // line's end.
    const qreal outer = width() / 2.0 - 1;
    const qreal inner = outer * 0.45;
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is the darkest; the ones behind it fade.
        const int age = (step_ - i + spokes) % spokes;
        QColor color = color_;
        // With step_ at 2, spoke 2 has age 0 and full strength, spoke 1 has age 1 and 0.9, and
        // spoke 3 has age 7 and 0.3.
        color.setAlphaF(color_.alphaF() * (1.0 - 0.8 * age / spokes));
        painter.setPen(QPen(color, std::max(1.5, width() / 9.0), Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2 * M_PI * i / spokes;
        painter.drawLine(QPointF(inner * qCos(angle), inner * qSin(angle)), QPointF(outer * qCos(angle), outer * qSin(angle)));
    }
}
