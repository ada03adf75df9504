#pragma once

#include <QWidget>

// The window background of the settings and sign-in windows: the desktop's window colour. X11 offers no
// blur behind a window, so the material is drawn opaque.
class VisualEffectView : public QWidget {
    Q_OBJECT

public:
    explicit VisualEffectView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
