#pragma once

#include "panel/session/CandidateItem.h"
#include "panel/session/CandidatePanelHost.h"
#include "panel/window/PanelKeyRouter.h"
#include "platform/InputEvent.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>
#include <utility>

class PreviewFill;
class PreviewRowView;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;
struct CandidateWindowViews;

// The keys, clicks and scrolling of the paste panel's window, and what its list asks of the host. While
// the window is shown the router sees every key press, left-button press and wheel turn aimed at one of
// its widgets before that widget does: keys go through PanelKeyRouter, presses on the rows and the
// preview's controls act at once, and scrolling moves the selection. The window owns the router and
// tells it when to watch; without a host nothing is routed.
class PanelInputRouter final : public QObject {
public:
    PanelInputRouter(QWidget& window, const CandidateWindowViews& views, PreviewFill& fill,
                     std::function<CandidatePanelHost*()> host, std::function<void()> takeKeyboard);
    ~PanelInputRouter() override;

    // Sees the events of the window's widgets from now on, or no longer.
    void watch(bool watching);

    // What the list's rows, buttons and search field ask for.
    void rowClicked(int index);
    void handleRowAction(int slot, const QString& action);
    void searchTextEdited(const QString& text);
    void triggerPasteAll(CandidatePanelHost::PasteAll action);
    // Ctrl+S: the selected queue entry goes to the snippet editor; false when the selection is none.
    bool saveSelectedQueueItemAsSnippet();
    // Scroll deltas not yet turned into selection steps.
    double scrollRemainder() const { return scrollRemainder_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool routeKey(QKeyEvent* event);
    PanelKeyRouter::Context keyContext(const platform::InputEvent& input) const;
    void perform(const PanelKeyRouter::Route& route, const platform::InputEvent& input);
    void handleEscape();
    void handleDeleteSelectedItem();
    void requestPreview(SmartFillMode mode, const SmartSource& source);
    std::optional<CandidateItem> selectedItem() const;
    std::optional<CandidateItem> itemAt(int index) const;

    bool routeMouseDown(QMouseEvent* event);
    bool handleCandidateRowMouseDown(QMouseEvent* event);
    bool handlePreviewControlMouseDown(QMouseEvent* event);
    bool handlePreviewRowMouseDown(QMouseEvent* event);
    bool handlePreviewEditingMouseDown(QMouseEvent* event, int clickCount);
    bool handlePreviewValueMouseDown(QMouseEvent* event, int clickCount);
    bool handlePreviewCheckboxMouseDown(QMouseEvent* event);
    // The preview row under a click, with the click in the row's coordinates.
    std::optional<std::pair<PreviewRowView*, QPoint>> previewRowUnder(QMouseEvent* event) const;
    // 1 for a single click, 2 for a double click, and so on.
    int clickCountOf(const QMouseEvent* event);

    bool handleCandidateScroll(QWheelEvent* event);

    QWidget& window_;
    const CandidateWindowViews& views_;
    PreviewFill& fill_;
    std::function<CandidatePanelHost*()> host_;
    std::function<void()> takeKeyboard_;
    bool isWatching_ = false;
    // An input method is composing text in the search field.
    bool isComposing_ = false;
    double scrollRemainder_ = 0;
    // The press last routed: one press reaches the filter once per widget it passes on its way up.
    std::optional<std::pair<quint64, QPoint>> lastRoutedPress_;
    struct Click {
        quint64 time = 0;
        QPoint point;
        int count = 0;
    };
    std::optional<Click> lastClick_;
};
