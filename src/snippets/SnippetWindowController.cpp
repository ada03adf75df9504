/*
 * Builds one window in the constructor and reuses it: showSnippet fills and shows it, close()
 * hides it. The Save button, the window's shortcut and the key filter on the text view all lead to
 * saveClicked, which checks the input, hands it to onSave and closes. Deleting first passes
 * through an alert whose finished signal decides whether onDelete runs. A callback that is not set
 * is skipped, and the window still closes.
 */
#include "snippets/SnippetWindowController.h"

#include "shortcuts/Shortcut.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

namespace {

// The window has a fixed size, so layoutContent computes the positions from these values once and
// never on a resize.
constexpr int contentWidth = 350;
constexpr int contentHeight = 260;
constexpr int margin = 20;
constexpr int labelWidth = 60;

// Qt reports the main key as Key_Return and the keypad's as Key_Enter.
bool isReturnKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

SnippetWindowController::SnippetWindowController()
{
    buildWindow();
}

// Defined here because the header only declares QWidget, and unique_ptr needs the complete type to
// delete it. Deleting the window also deletes the controls, which are its children.
SnippetWindowController::~SnippetWindowController() = default;

void SnippetWindowController::buildWindow()
{
    // CustomizeWindowHint drops the default decorations, leaving just the title and close button.
    // Without a parent, the window is owned by window_ alone.
    window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                     | Qt::WindowCloseButtonHint);
    QWidget* content = window_.get();
    content->setFixedSize(contentWidth, contentHeight);

    triggerLabel_ = new QLabel(QStringLiteral("Trigger:"), content);
    textLabel_ = new QLabel(QStringLiteral("Text:"), content);

    triggerField = new QLineEdit(content);
    triggerField->setPlaceholderText(QStringLiteral("keyword"));

    textView = new QPlainTextEdit(content);
    QFont textFont = QApplication::font();
    textFont.setPixelSize(13);
    textView->setFont(textFont);
    textView->setUndoRedoEnabled(true);
    textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView->document()->setDocumentMargin(4);
    // The filter sees Return before the text view handles it.
    textView->installEventFilter(this);

    // The save key is set in three places that must agree: this hint, the shortcut below and
    // eventFilter.
    hintLabel = new QLabel(QStringLiteral("Press %1 to save").arg(Shortcut(Qt::CTRL | Qt::Key_Return).displayString()), content);
    QFont hintFont = QApplication::font();
    hintFont.setPixelSize(10);
    hintLabel->setFont(hintFont);
    hintLabel->setForegroundRole(QPalette::PlaceholderText);

    saveButton = new QPushButton(QStringLiteral("Save"), content);
    QObject::connect(saveButton, &QPushButton::clicked, this, [this] { saveClicked(); });

    deleteButton = new QPushButton(QStringLiteral("Delete"), content);
    QObject::connect(deleteButton, &QPushButton::clicked, this, [this] { deleteClicked(); });

    cancelButton = new QPushButton(QStringLiteral("Cancel"), content);
    QObject::connect(cancelButton, &QPushButton::clicked, this, [this] { cancelClicked(); });

    // The buttons' keys, anywhere in the window: Ctrl+Return saves, Escape cancels.
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), content), &QShortcut::activated, this,
                     [this] { saveClicked(); });
    // A plain QWidget, unlike a QDialog, does not react to Escape by itself.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), content), &QShortcut::activated, this,
                     [this] { cancelClicked(); });

    // Comes after all controls have their texts and fonts, since the layout reads their size
    // hints.
    layoutContent();
    // Without a screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        content->move(screen->availableGeometry().center() - content->rect().center());
}

// Places the controls by the window's fixed measures: labels and fields on the left and right margins,
// the buttons along the bottom edge and the text view filling what is left between them.
void SnippetWindowController::layoutContent()
{
    const int right = contentWidth - margin;
    // 20 + 60 + 8 = 88, which leaves the fields 330 - 88 = 242 wide.
    const int fieldLeft = margin + labelWidth + 8;

    const int labelHeight = triggerLabel_->sizeHint().height();
    triggerLabel_->setGeometry(margin, margin, labelWidth, labelHeight);
    const int fieldHeight = triggerField->sizeHint().height();
    // The field is centred on its label: with a label 16 high and a field 24 high the centre is 28
    // and the field starts at 16, above the margin.
    const int labelCentre = margin + labelHeight / 2;
    triggerField->setGeometry(fieldLeft, labelCentre - fieldHeight / 2, right - fieldLeft, fieldHeight);

    const int buttonBottom = contentHeight - margin;
    const auto placeAtBottom = [buttonBottom](QPushButton* button, int left) {
        const QSize size = button->sizeHint();
        button->setGeometry(left, buttonBottom - size.height(), size.width(), size.height());
    };
    // Save goes first, because Cancel is placed from its left edge and the hint from its top. With
    // both buttons 80 wide, Save starts at 250 and Cancel at 162.
    placeAtBottom(saveButton, right - saveButton->sizeHint().width());
    placeAtBottom(cancelButton, saveButton->x() - 8 - cancelButton->sizeHint().width());
    placeAtBottom(deleteButton, margin);

    const QSize hintSize = hintLabel->sizeHint();
    const int hintTop = saveButton->y() - 12 - hintSize.height();
    hintLabel->setGeometry(right - hintSize.width(), hintTop, hintSize.width(), hintSize.height());

    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a field from 16 with
    // height 24 has bottom 39, so the text starts at 60.
    const int textTop = triggerField->geometry().bottom() + 1 + margin;
    textLabel_->setGeometry(margin, textTop, labelWidth, labelHeight);
    textView->setGeometry(fieldLeft, textTop, right - fieldLeft, hintTop - 8 - textTop);
}

void SnippetWindowController::saveClicked()
{
    const QString trigger = triggerField->text().trimmed();
    const QString text = textView->toPlainText().trimmed();
    // The window stays open with the input as typed, so the user can complete it. White space
    // alone counts as empty.
    if (trigger.isEmpty() || text.isEmpty()) {
        platform::desktop().beep();
        return;
    }
    if (onSave)
        onSave(trigger, text);
    close();
}

void SnippetWindowController::deleteClicked()
{
    // One alert at a time: deleteAlert is a QPointer and turns null once the alert is destroyed,
    // which allows the next one.
    if (!window_ || deleteAlert)
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Delete Snippet?"),
                                  QMessageBox::NoButton, window_.get());
    alert->setInformativeText(QStringLiteral("This will permanently delete the snippet."));
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* confirm = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel, Escape and closing the alert all end here without a click on Delete, and then the
    // window stays open.
    QObject::connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        if (alert->clickedButton() != confirm)
            return;
        if (onDelete)
            onDelete();
        close();
    });
    deleteAlert = alert;
    // open() returns at once, unlike exec(), so the answer arrives through the finished handler.
    alert->open();
}

void SnippetWindowController::cancelClicked()
{
    close();
}

void SnippetWindowController::close()
{
    // An alert still waiting for an answer ends without a click on Delete, so onDelete does not
    // run.
    if (deleteAlert)
        deleteAlert->close();
    window_->hide();
}

void SnippetWindowController::showSnippet(const std::optional<Snippet>& snippet,
                                          const std::optional<QString>& prefilledText)
{
    // Both branches set the title and both fields, since the reused window still holds the last
    // input. setPlainText also clears the undo history, so undo cannot bring back an earlier
    // snippet's text.
    if (snippet) {
        window_->setWindowTitle(QStringLiteral("Edit Snippet"));
        triggerField->setText(snippet->trigger);
        textView->setPlainText(snippet->text);
    } else {
        window_->setWindowTitle(QStringLiteral("Add Snippet"));
        triggerField->clear();
        textView->setPlainText(prefilledText.value_or(QString()));
    }
    deleteButton->setVisible(snippet.has_value());

    // The window may already be open behind others, so it is also raised and activated before the
    // trigger field takes the focus.
    window_->show();
    window_->raise();
    window_->activateWindow();
    triggerField->setFocus(Qt::OtherFocusReason);
}

bool SnippetWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != textView || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!isReturnKey(key->key()))
        return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // The window's shortcut covers Key_Return alone; Ctrl with the keypad's Enter saves from the
    // text view through this branch. Windows reports AltGr as Ctrl+Alt, so AltGr+Return inserts a
    // line break.
    if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier))
        saveClicked();
    else
        textView->insertPlainText(QStringLiteral("\n"));
    // Stops the event here; otherwise the text view would handle the same key press again.
    return true;
}
