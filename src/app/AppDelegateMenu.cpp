// The status item and the application menu of the application delegate.
#include "app/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// The tray icon: the "⧉" glyph when a font has it, else two overlapping squares drawn by hand.
QIcon statusIcon()
{
    constexpr int size = 64;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(size - 8);
    const QString glyph = QString::fromUtf8("⧉");
    if (QFontMetricsF(font).inFontUcs4(glyph.toUcs4().first())) {
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    } else {
        painter.setPen(QPen(Qt::white, 5));
        painter.drawRect(8, 8, 32, 32);
        painter.drawRect(24, 24, 32, 32);
    }
    return QIcon(pixmap);
}

} // namespace

void AppDelegate::setupMenu()
{
    statusItem = new QSystemTrayIcon(statusIcon(), this);
    statusItem->setToolTip(QStringLiteral("Vendrigal"));
    auto* menu = new QMenu();
    QObject::connect(menu->addAction(QStringLiteral("Quit")), &QAction::triggered, qApp, &QCoreApplication::quit);
    statusItem->setContextMenu(menu);
    statusItem->show();
}

void AppDelegate::setupMainMenu() {}
