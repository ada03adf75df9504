#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

// One row of the History submenu: the entry's title, and a delete button that shows while the mouse is
// over the row. A click on the row pastes the entry, a click on the button deletes it.
class HistoryMenuItemView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowWidth = 300;
    static constexpr int rowHeight = 28;

    explicit HistoryMenuItemView(const QString& title);

    QLabel* titleLabel = nullptr;
    QToolButton* deleteButton = nullptr;
    std::function<void()> onPaste;
    std::function<void()> onDelete;

    void didClickDelete();
    QString title() const { return title_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup(const QString& title);
    void layoutRow();

    QString title_;
};
