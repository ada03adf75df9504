#pragma once

#include <QList>
#include <QPointer>

class CandidateRowView;
class ExtendedHitTestView;
class FillButtonBackgroundView;
class FillProgressRingView;
class FormatPanel;
class GradientBackgroundView;
class HoverButton;
class InteractiveLabel;
class PreviewRowView;
class PreviewRowsView;
class QFrame;
class QLabel;
class PanelSearchField;
class QPushButton;
class QScrollArea;
class QWidget;
class SmartSearchIconView;

// The widgets of the paste panel's window. The window makes them once and owns them.
struct CandidateWindowViews {
    // The card and its shadow.
    ExtendedHitTestView* shadowContainer = nullptr;
    GradientBackgroundView* containerView = nullptr;

    // The header.
    QLabel* modeIconLabel = nullptr;
    SmartSearchIconView* smartModeIconView = nullptr;
    PanelSearchField* searchField = nullptr;
    InteractiveLabel* modeLabel = nullptr;
    QFrame* separator = nullptr;

    // The list: one row view per slot, shown or hidden.
    QWidget* stackView = nullptr;
    QList<CandidateRowView*> rowViews;
    QLabel* noMatchesLabel = nullptr;

    // The list's footer.
    QWidget* footerContainer = nullptr;
    InteractiveLabel* footerLabel = nullptr;
    QWidget* pasteAllButtonStack = nullptr;
    QPushButton* pasteAllVerticalButton = nullptr;
    QPushButton* pasteAllInlineButton = nullptr;
    QPushButton* autoFillButton = nullptr;

    // The Smart Fill preview: its rows in a scroll view, made anew when the rows' ids change.
    QPushButton* formatButton = nullptr;
    QPushButton* backButton = nullptr;
    QScrollArea* previewScrollView = nullptr;
    PreviewRowsView* previewStackView = nullptr;
    QList<PreviewRowView*> previewRowViews;
    QWidget* footerStack = nullptr;
    QPushButton* fillNextButton = nullptr;
    // Below the card's bottom edge: the Fill button on its disc, the progress ring above it.
    FillButtonBackgroundView* fillButtonBackground = nullptr;
    HoverButton* fillButton = nullptr;
    FillProgressRingView* fillProgressRing = nullptr;

    // The format rules panel once it is made; it stays beside the panel while both are shown.
    QPointer<FormatPanel> formatPanel;
};
