#pragma once

// Pages of text the system ships (the licences in /usr/share/common-licenses), drawn with the system's
// fonts the way a screen shows them, with the words drawn as the reference text. Needs a
// QGuiApplication.
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>

namespace renderedtext {

struct Page {
    QString name;
    QImage image;
    // The words drawn, in reading order.
    QString reference;
    // The text's size; for a page of several, its body text's.
    int pixelSize = 0;
};

struct Palette {
    const char* name;
    QColor background;
    QColor text;
};

inline const Palette light{"light", QColor(255, 255, 255), QColor(20, 20, 20)};
inline const Palette dark{"dark", QColor(30, 30, 30), QColor(220, 220, 220)};
// Grey text on a light grey ground, as hints and disabled labels are drawn.
inline const Palette muted{"muted", QColor(242, 242, 242), QColor(120, 120, 120)};

// How a page's text is drawn: the font family and weight.
struct Face {
    const char* family;
    bool bold = false;
};

inline const Face dejaVuSans{"DejaVu Sans"};
inline const Face faces[] = {
    {"DejaVu Sans"},     {"DejaVu Sans", true},     {"DejaVu Serif"}, {"DejaVu Sans Mono"},
    {"Liberation Sans"}, {"Liberation Sans", true}, {"Liberation Serif"}, {"Liberation Mono"},
};
inline const Palette palettes[] = {light, dark, muted};

inline QString faceName(const Face& face)
{
    return QString::fromLatin1(face.family).remove(u' ') + (face.bold ? QStringLiteral(" bold") : QString());
}

// The licence's paragraphs, each on one line, long ones only.
inline QStringList paragraphs(const QString& licence)
{
    QFile file(QStringLiteral("/usr/share/common-licenses/") + licence);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    static const QRegularExpression blank(QStringLiteral("\\n\\s*\\n"));
    for (const QString& paragraph : QString::fromUtf8(file.readAll()).split(blank)) {
        const QString text = paragraph.simplified();
        if (text.size() >= 80)
            result.append(text);
    }
    return result;
}

// Lays paragraphs out into the rectangle, drawing the lines that fit; returns the words drawn.
inline QString drawColumn(QPainter& painter, const QFont& font, const QRectF& area, const QStringList& texts)
{
    const QFontMetricsF metrics(font);
    QStringList drawn;
    double y = area.top();
    for (const QString& text : texts) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        bool full = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(area.width());
            if (y + metrics.height() > area.bottom()) {
                full = true;
                break;
            }
            // Only the lines that fit are drawn; the one that does not is left out.
            line.setPosition(QPointF(0, 0));
            line.draw(&painter, QPointF(area.left(), y));
            drawn.append(text.mid(line.textStart(), line.textLength()));
            y += metrics.lineSpacing();
        }
        layout.endLayout();
        if (full)
            break;
        y += metrics.lineSpacing() * 0.6;
    }
    return drawn.join(u' ').simplified();
}

inline QFont textFont(int pixelSize, bool bold = false, const char* family = "DejaVu Sans")
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

inline QImage canvas(const QSize& size, const Palette& palette)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette.background);
    return image;
}

// The licence's paragraphs from the `skip`th on, as many as fit, in one column of the page's size.
inline Page textPage(const QString& licence, int skip, int pixelSize, const Palette& palette,
                     const QSize& size = QSize(800, 400), const Face& face = dejaVuSans)
{
    Page page;
    page.name = QStringLiteral("%1 %2px %3").arg(licence).arg(pixelSize).arg(QLatin1String(palette.name));
    page.pixelSize = pixelSize;
    if (QLatin1String(face.family) != QLatin1String(dejaVuSans.family) || face.bold)
        page.name += u' ' + faceName(face);
    page.image = canvas(size, palette);
    QPainter painter(&page.image);
    painter.setPen(palette.text);
    page.reference = drawColumn(painter, textFont(pixelSize, face.bold, face.family),
                                QRectF(12, 10, size.width() - 24, size.height() - 20), paragraphs(licence).mid(skip));
    return page;
}

// Words of the licence's paragraphs from the `skip`th on, starting at word `from`, as many as fit in
// `maxCharacters`, drawn on one line in a snip just around them (a margin of half a line), as a label, a
// button or a line of a page is snipped.
inline Page textLine(const QString& licence, int skip, int from, int maxCharacters, int pixelSize,
                     const Palette& palette, const Face& face = dejaVuSans)
{
    const QStringList words = paragraphs(licence).mid(skip).join(u' ').split(u' ', Qt::SkipEmptyParts);
    QString text;
    for (qsizetype i = from; i < words.size(); ++i) {
        const QString next = text.isEmpty() ? words[i] : text + u' ' + words[i];
        if (next.size() > maxCharacters)
            break;
        text = next;
    }
    if (text.isEmpty() && from < words.size())
        text = words[from].left(maxCharacters);
    const QFont font = textFont(pixelSize, face.bold, face.family);
    const QFontMetricsF metrics(font);
    const int margin = int(metrics.height() / 2) + 2;
    const QSize size(int(metrics.horizontalAdvance(text)) + 2 * margin, int(metrics.height()) + 2 * margin);
    Page page;
    page.name = QStringLiteral("%1 %2 chars %3px %4 %5")
                    .arg(licence)
                    .arg(maxCharacters)
                    .arg(pixelSize)
                    .arg(QLatin1String(palette.name), faceName(face));
    page.pixelSize = pixelSize;
    page.image = canvas(size, palette);
    QPainter painter(&page.image);
    painter.setFont(font);
    painter.setPen(palette.text);
    painter.drawText(QPointF(margin, margin + metrics.ascent()), text);
    page.reference = text;
    return page;
}

// A title across the top, two columns of 13 px text and a footnote across the bottom (one line each).
inline Page twoColumnPage()
{
    Page page;
    page.name = QStringLiteral("GPL-3 two columns 13px light");
    page.pixelSize = 13;
    page.image = canvas(QSize(1000, 640), light);
    QPainter painter(&page.image);
    painter.setPen(light.text);
    const QStringList texts = paragraphs(QStringLiteral("GPL-3"));
    const QString title = drawColumn(painter, textFont(20, true), QRectF(20, 14, 960, 30), {texts.value(0)});
    const QString left = drawColumn(painter, textFont(13), QRectF(20, 60, 450, 520), texts.mid(1, 4));
    const QString right = drawColumn(painter, textFont(13), QRectF(530, 60, 450, 520), texts.mid(5, 4));
    const QString foot = drawColumn(painter, textFont(11), QRectF(20, 600, 960, 30), {texts.value(9)});
    page.reference = QStringList{title, left, right, foot}.join(u' ');
    return page;
}

} // namespace renderedtext
