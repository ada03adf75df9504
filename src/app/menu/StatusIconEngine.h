#pragma once

#include <QIcon>
#include <QIconEngine>

// The tray icon: the program's mark drawn afresh at the size and density the tray asks for, never scaled
// from a pixmap of another size.
class StatusIconEngine final : public QIconEngine {
public:
    // An icon drawn by this engine.
    static QIcon icon();

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    // The sizes trays use most; a tray host that takes a list of pixmaps gets these.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
};
