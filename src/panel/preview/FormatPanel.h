#pragma once

#include "smartfill/model/PreviewItem.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class DotWaveLoadingView;
class ElidedLabel;
class FormatInstructionTextField;
class GradientBackgroundView;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The floating "Format Rules" panel beside the paste panel: one instruction for all fields and one per
// field of the preview, for the AI to format the values by. It stores nothing: it shows what it is
// configured with and reports every keystroke, Apply and Close through its callbacks. It floats above
// other applications and takes typing without becoming the active application. Made once, then shown
// and hidden.
class FormatPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize panelSize{340, 350};

    FormatPanel();

    GradientBackgroundView* containerView;
    QLabel* titleLabel;
    QLabel* subtitleLabel;
    QScrollArea* scrollView;
    // The instruction rows: the scroll view's document.
    QWidget* stackView;
    QWidget* footerStack;
    QPushButton* applyButton;
    DotWaveLoadingView* applyingDotsView;
    QPushButton* closeButton;
    // Which per-field instruction field belongs to which label.
    QHash<QLineEdit*, QString> fieldLabels;
    QPointer<QLineEdit> commonInstructionField;

    // The text of the "All Fields" field, as typed.
    std::function<void(const QString&)> onCommonInstructionChanged;
    // A per-field instruction as typed, with its label.
    std::function<void(const QString&, const QString&)> onInstructionChanged;
    std::function<void()> onApply;
    std::function<void()> onClose;

    // Rebuilds the rows: "All Fields" with the common instruction, then one per item label with its
    // instruction (empty when there is none); then the busy look.
    void configure(const QList<PreviewItem>& items, const QString& commonInstruction,
                   const QMap<QString, QString>& instructions, bool isApplying);
    // While applying, Apply and Close are disabled and Apply shows the three dots instead of its title.
    void setApplying(bool applying);
    // Shows the panel at the front and gives it the keyboard; hides it.
    void present();
    void dismiss();
    // Whether the panel has the keyboard now.
    bool holdsKeyboard() const;
    // The instruction rows, in order.
    QList<QWidget*> instructionRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct InstructionRow {
        QWidget* view = nullptr;
        ElidedLabel* label = nullptr;
        FormatInstructionTextField* field = nullptr;
    };

    InstructionRow makeInstructionRow(const QString& label, const QString& instruction, bool isCommon);
    void instructionEdited(QLineEdit* field);
    void didClickApply();
    void didClickClose();
    void layOut();
    void layOutRows();
    void applyShape();

    QList<InstructionRow> rows_;
};
