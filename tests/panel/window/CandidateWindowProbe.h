#pragma once

// Tests' questions to the paste panel's window: what it shows (sizes, texts, which controls are shown and
// enabled, the preview's rows, the format rules beside it) and where its parts are, so that a test can
// press there through the window as the window system would; and the few steps a test starts that no
// key or click reaches.

#include "panel/preview/ElidedLabel.h"
#include "panel/preview/FormatPanel.h"
#include "panel/preview/PreviewCheckboxView.h"
#include "panel/preview/PreviewEditTextField.h"
#include "panel/preview/PreviewRowView.h"
#include "panel/preview/PreviewRowsView.h"
#include "panel/preview/SpinnerView.h"
#include "panel/widgets/ExtendedHitTestView.h"
#include "panel/widgets/FillButtonBackgroundView.h"
#include "panel/widgets/FillProgressRingView.h"
#include "panel/widgets/HoverButton.h"
#include "panel/widgets/InteractiveLabel.h"
#include "panel/window/CandidateRowView.h"
#include "panel/window/CandidateWindow.h"
#include "panel/window/PanelSearchField.h"
#include "support/ShownText.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

class CandidateWindowProbe {
public:
    // The panel's buttons.
    enum class Control { fill, fillNext, format, close, autoFill, pasteAllVertical, pasteAllInline };

    explicit CandidateWindowProbe(CandidateWindow& window)
        : window_(window)
    {
    }

    // Presses and clicks at a point of the window (window coordinates), through its top-level window as
    // the window system delivers them. The window is shown.
    void press(const QPoint& point) const { QTest::mousePress(window_.windowHandle(), Qt::LeftButton, {}, point); }
    void click(const QPoint& point) const { QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, {}, point); }
    void doubleClick(const QPoint& point) const
    {
        QTest::mouseDClick(window_.windowHandle(), Qt::LeftButton, {}, point);
    }
    void click(Control control) const { click(centre(control)); }

    // The card and the list.
    QSize cardSize() const { return views().shadowContainer->size(); }
    QRect cardRect() const { return views().shadowContainer->geometry(); }
    int shownRowCount() const
    {
        int shown = 0;
        for (const CandidateRowView* row : views().rowViews)
            shown += row->isVisibleTo(&window_) ? 1 : 0;
        return shown;
    }
    // A list row in the card's coordinates, and its centre in the window's.
    QRect rowRect(int slot) const { return views().rowViews.at(slot)->geometry().translated(views().stackView->pos()); }
    QPoint rowCentre(int slot) const { return centreOf(views().rowViews.at(slot)); }
    QColor rowBackground(int slot) const { return views().rowViews.at(slot)->backgroundColor(); }
    // The mouse rests over the row: its action buttons show.
    void hoverRow(int slot) const
    {
        CandidateRowView* row = views().rowViews.at(slot);
        row->isHoveringRow = true;
        row->updateActionVisibility(false);
    }
    // The centre of a row's action button ("cell", "column", "row" or "snippet"), in window coordinates.
    QPoint rowActionCentre(int slot, const QString& action) const
    {
        const CandidateRowView* row = views().rowViews.at(slot);
        const QPushButton* buttons[] = {row->cellButton, row->columnButton, row->rowButton, row->saveSnippetButton};
        const QStringList actions = {"cell", "column", "row", "snippet"};
        return centreOf(buttons[actions.indexOf(action)]);
    }
    // The text shown when the list has no rows, and whether it shows.
    QString statusText() const { return views().noMatchesLabel->text(); }
    bool isStatusShown() const { return views().noMatchesLabel->isVisibleTo(&window_); }
    int footerTop() const { return views().footerContainer->y(); }
    bool isFooterShown() const { return views().footerContainer->isVisibleTo(&window_); }

    // The header.
    bool isSearchShown() const { return views().searchField->isVisibleTo(&window_); }
    QString searchText() const { return views().searchField->text(); }
    bool searchHasKeyboard() const { return QApplication::focusWidget() == views().searchField; }
    bool panelItselfHasKeyboard() const { return QApplication::focusWidget() == &window_; }
    QString modeIcon() const { return views().modeIconLabel->text(); }
    QImage modeIconImage() const { return views().modeIconLabel->pixmap().toImage(); }
    QString switchText() const { return views().modeLabel->text(); }
    QPoint switchCentre() const { return centreOf(views().modeLabel); }
    QColor switchHoverColour() const { return views().modeLabel->hoverColor(); }
    QColor switchTextColour() const { return views().modeLabel->palette().color(QPalette::WindowText); }
    // The mouse enters or leaves the "switch" pill.
    void hoverSwitch(bool over) const
    {
        InteractiveLabel* pill = views().modeLabel;
        if (over) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), pill->mapToGlobal(QPointF(2, 2)));
            QApplication::sendEvent(pill, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(pill, &leave);
        }
    }
    QString quitText() const { return views().footerLabel->text(); }
    QPoint quitCentre() const { return centreOf(views().footerLabel); }

    // The buttons.
    QString title(Control control) const { return testsupport::shownText(button(control)); }
    bool isShown(Control control) const { return button(control)->isVisibleTo(&window_); }
    bool isEnabled(Control control) const { return button(control)->isEnabled(); }
    QString toolTip(Control control) const { return button(control)->toolTip(); }
    // In window coordinates.
    QRect rect(Control control) const
    {
        const QPushButton* shown = button(control);
        return QRect(shown->mapTo(&window_, QPoint()), shown->size());
    }
    QPoint centre(Control control) const { return rect(control).center(); }
    bool isPasteAllShown() const { return views().pasteAllButtonStack->isVisibleTo(&window_); }
    // The Fill button's disc and progress ring, in window coordinates, and whether the ring is drawn over
    // the button.
    QRect fillDiscRect() const { return views().fillButtonBackground->geometry(); }
    QRect fillRingRect() const { return views().fillProgressRing->geometry(); }
    bool isRingOverFillButton() const
    {
        return window_.children().indexOf(views().fillProgressRing) > window_.children().indexOf(views().fillButton);
    }
    // Where the Fill button's title is drawn, in window coordinates.
    QRect fillTitleRect() const
    {
        const HoverButton* fill = views().fillButton;
        QRect title(QPoint(), fill->fontMetrics().tightBoundingRect(fill->text()).size());
        title.moveCenter(fill->geometry().center());
        return title;
    }

    // The preview's rows, top down.
    QRect previewViewport() const { return views().previewScrollView->geometry(); }
    int previewRowCount() const { return int(views().previewRowViews.size()); }
    int arrangedPreviewRowCount() const { return int(views().previewStackView->arrangedSubviews().size()); }
    // Which row views are on display, to tell rows updated in place from rows made anew.
    QList<const void*> previewRowIdentities() const
    {
        QList<const void*> identities;
        for (const PreviewRowView* row : views().previewRowViews)
            identities.append(row);
        return identities;
    }
    const QList<QUuid>& lastRenderedPreviewIDs() const { return window_.lastRenderedPreviewIDs_; }
    QString previewLabel(int row) const { return previewRow(row)->labelField->text(); }
    QString previewValue(int row) const { return previewRow(row)->valueField->text(); }
    // In the rows view's coordinates.
    QRect previewRowRect(int row) const { return previewRow(row)->geometry(); }
    bool isPreviewRowSpinning(int row) const { return previewRow(row)->loadingIndicator->isVisible(); }
    bool isPreviewRowWaiting(int row) const { return previewRow(row)->pendingLabel->isVisible(); }
    bool isPreviewValueSlidingIn(int row) const { return previewRow(row)->isSlidingIn(); }
    bool isPreviewRowEditing(int row) const { return previewRow(row)->isEditing; }
    QString previewEditText(int row) const { return previewRow(row)->editField->text(); }
    // The open editor's text replaced, as a paste into it would.
    void setPreviewEditText(int row, const QString& text) const { previewRow(row)->editField->setText(text); }
    // Centres in window coordinates: a row's value, checkbox and label.
    QPoint previewValueCentre(int row) const { return centreOf(previewRow(row)->valueClipView); }
    QPoint previewCheckboxCentre(int row) const { return centreOf(previewRow(row)->checkbox); }
    QPoint previewLabelCentre(int row) const { return centreOf(previewRow(row)->labelField); }
    // A point 2 below the open editor of a row, in window coordinates: on the row, off the editor.
    QPoint belowPreviewEditor(int row) const
    {
        const PreviewEditTextField* editor = previewRow(row)->editField;
        return editor->mapTo(&window_, QPoint(editor->width() / 2, editor->height() + 1));
    }

    // The format rules panel beside the preview.
    bool hasFormatPanel() const { return !views().formatPanel.isNull(); }
    bool isFormatPanelShown() const { return hasFormatPanel() && views().formatPanel->isVisible(); }
    QRect formatPanelFrame() const { return views().formatPanel->frameGeometry(); }
    bool formatPanelHoldsKeyboard() const { return views().formatPanel->holdsKeyboard(); }
    QStringList formatRowLabels() const
    {
        QStringList labels;
        for (QWidget* row : views().formatPanel->instructionRows())
            labels << row->findChild<ElidedLabel*>()->text();
        return labels;
    }
    QString formatInstruction(int row) const { return formatField(row)->text(); }
    void typeFormatInstruction(int row, const QString& text) const { QTest::keyClicks(formatField(row), text); }
    void clickFormatApply() const { views().formatPanel->applyButton->click(); }
    void clickFormatClose() const { views().formatPanel->closeButton->click(); }
    bool isFormatApplyEnabled() const { return views().formatPanel->applyButton->isEnabled(); }
    bool isFormatCloseEnabled() const { return views().formatPanel->closeButton->isEnabled(); }
    QString formatApplyTitle() const { return views().formatPanel->applyButton->text(); }
    void hideFormatPanel() const
    {
        if (hasFormatPanel())
            views().formatPanel->hide();
    }

    // The window's own state.
    PreviewFill& fill() const { return window_.previewFill_; }
    bool isApplyingFormat() const { return window_.isApplyingFormat_; }
    double scrollRemainder() const { return window_.scroll_.remainder(); }

    // Format and Apply as their buttons start them, also while the buttons are hidden or disabled.
    void clickFormat() const { window_.didClickFormat(); }
    void applyFormatInstructions() const { window_.applyFormatInstructions(); }

private:
    const CandidateWindowViews& views() const { return window_.views_; }
    QPoint centreOf(const QWidget* widget) const { return widget->mapTo(&window_, widget->rect().center()); }
    PreviewRowView* previewRow(int row) const { return views().previewRowViews.at(row); }
    QLineEdit* formatField(int row) const
    {
        return views().formatPanel->instructionRows().at(row)->findChild<QLineEdit*>();
    }
    QPushButton* button(Control control) const
    {
        switch (control) {
        case Control::fill:
            return views().fillButton;
        case Control::fillNext:
            return views().fillNextButton;
        case Control::format:
            return views().formatButton;
        case Control::close:
            return views().backButton;
        case Control::autoFill:
            return views().autoFillButton;
        case Control::pasteAllVertical:
            return views().pasteAllVerticalButton;
        case Control::pasteAllInline:
            return views().pasteAllInlineButton;
        }
        return nullptr;
    }

    CandidateWindow& window_;
};
