#pragma once

#include <QPushButton>

class QLabel;
class ProgressSpinner;

// A button whose label can show a small progress indicator before its text while its work runs.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    enum class Look { standard, prominent };

    BusyButton(const QString& text, Look look, bool small, QWidget* parent = nullptr);

    void setLabelText(const QString& text);
    QString labelText() const;
    void setBusy(bool busy);
    bool isBusy() const;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void colorLabel();

    Look look_;
    ProgressSpinner* spinner_ = nullptr;
    QLabel* label_ = nullptr;
};
