/*
 * Shows a connection state that is painted rather than kept in a label. The painted line holds a
 * callback into the context store and calls it at each paint, so the screen shows the state as of
 * the last repaint. statusText() makes the same check and shares the line's wording, but asks the
 * store at once and may be ahead of the screen. The store is held by reference and must outlive
 * the card.
 */
#include "settings/pages/GoogleSheetsBridgeCard.h"

#include "settings/widgets/SettingsStyle.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int dotSide = 8;
constexpr int dotSpacing = 6;

// The status line: a dot and a word, decided when it is drawn.
class ConnectionStatusLine : public QWidget {
public:
    explicit ConnectionStatusLine(std::function<bool()> isConnected)
        : isConnected_(std::move(isConnected))
    {
        // Comes before the two minimums, because fontMetrics() measures with the widget's current
        // font.
        setFont(SettingsStyle::font(13, QFont::Medium));
        setMinimumHeight(fontMetrics().height());
        // Measured with the longer of the two texts, so a change of state never needs a wider
        // line.
        setMinimumWidth(dotSide + dotSpacing + fontMetrics().horizontalAdvance(QStringLiteral("Not Connected")));
    }

    static QString text(bool connected) { return connected ? QStringLiteral("Connected") : QStringLiteral("Not Connected"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool connected = isConnected_();
        const QColor color = connected ? SettingsStyle::named(SettingsStyle::NamedColor::green) : SettingsStyle::secondary();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Centres the dot vertically; dividing by 2.0 keeps the half pixel, so a height of 17
        // gives a top of 4.5, not 4.
        painter.drawEllipse(QRectF(0, (height() - dotSide) / 2.0, dotSide, dotSide));
        // The pen was switched off to draw the dot without an outline; text is drawn with the pen,
        // so it is set again.
        painter.setPen(color);
        painter.drawText(rect().adjusted(dotSide + dotSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text(connected));
    }

private:
    std::function<bool()> isConnected_;
};

} // namespace

GoogleSheetsBridgeCard::GoogleSheetsBridgeCard(const GoogleSheetsContextStore& store, QWidget* parent)
    : SettingsCard(parent)
    , store_(store)
{
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    // The callback captures the card, which is fine because the line ends up inside the card's own
    // row.
    text->addWidget(new ConnectionStatusLine([this] { return store_.latestContext.has_value(); }));
    QLabel* hint = SettingsStyle::label(QStringLiteral("Install the Chrome extension, then open Google Sheets and select a cell."),
                                        12, QFont::Normal, SettingsStyle::secondary());
    hint->setWordWrap(true);
    text->addWidget(hint);

    connectButton = new QPushButton(QStringLiteral("Connect Google Sheets"));
    SettingsStyle::makeSmall(connectButton);
    SettingsStyle::makeProminent(connectButton);
    connect(connectButton, &QPushButton::clicked, this, [this] {
        // Looked up at each click, so the owner may set onConnect after construction; while it is
        // empty, a click does nothing.
        if (onConnect)
            onConnect();
    });

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(text, 1);
    layout->addWidget(connectButton, 0, Qt::AlignVCenter);
    content()->addWidget(row);
}

QString GoogleSheetsBridgeCard::statusText() const
{
    return ConnectionStatusLine::text(store_.latestContext.has_value());
}
