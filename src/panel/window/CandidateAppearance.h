#pragma once

#include "panel/session/CandidatePopupState.h"
#include "panel/widgets/PanelPalette.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <array>
#include <optional>

// Everything the paste panel's window shows for one state: sizes, which views are shown, their texts,
// colours and enabled states. The window only applies it.
struct CandidateAppearance {
    // What the state alone does not say.
    struct Inputs {
        bool queueIsEmpty = true;
        // The current shortcuts of the two paste-all actions, as the user reads them ("Ctrl+↓").
        QString pasteAllVerticalKeys;
        QString pasteAllInlineKeys;
        bool isFilling = false;
        bool isApplyingFormat = false;
        bool isAutoFilling = false;
        // The window has a host (PanelHosting) to act through.
        bool hasHost = false;
        // The preview session has a source for Fill & Next to continue with.
        bool hasContinuationSource = false;
    };

    enum class RowKind { queue, snippet, smartSource };

    struct Row {
        bool isVisible = false;
        // The row's index in the whole list.
        int index = 0;
        QString indexText;
        QString text;
        bool isSelected = false;
        RowKind kind = RowKind::queue;
        // A Smart Source's preview, on one line and cut to 30 characters.
        std::optional<QString> preview;

        bool operator==(const Row&) const = default;
    };

    static constexpr int slotCount = 9;
    static constexpr int listWidth = 230;
    static constexpr int previewWidth = 430;
    // The band of window below the preview card that holds the Fill button's lower half.
    static constexpr int previewBottomOutset = 60;

    bool isPreview = false;
    QSize cardSize;
    int bottomOutset = 0;
    PanelStyle cardStyle = PanelStyle::queue;

    // Header.
    QString modeIcon;
    bool modeIconVisible = true;
    bool smartIconVisible = false;
    bool searchVisible = true;
    QString searchPlaceholder;
    bool modeLabelVisible = true;
    QString modeLabelText;
    QColor modeLabelHoverColor;
    bool separatorVisible = true;

    // The list.
    std::array<Row, slotCount> rows;
    bool noMatchesVisible = false;
    QString noMatchesText;
    // Centred in the card, else 24 below the separator.
    bool noMatchesCentred = false;

    // The list's footer.
    bool footerVisible = true;
    QString footerText;
    bool pasteAllVisible = false;
    bool pasteAllEnabled = false;
    QString pasteAllVerticalToolTip;
    QString pasteAllInlineToolTip;
    bool autoFillVisible = false;
    QString autoFillTitle;
    bool autoFillEnabled = false;
    QString autoFillToolTip;

    // The preview.
    bool fillNextVisible = false;
    QString fillTitle;
    bool fillEnabled = false;
    QString fillNextTitle;
    bool fillNextEnabled = false;
    bool formatEnabled = false;
    QString backTitle;
    bool backEnabled = false;
    int previewViewportHeight = 0;
    bool previewScrollerVisible = false;
    // 0 to 1; none resets the ring to 0 at once.
    std::optional<double> fillProgress;

    static CandidateAppearance make(const CandidatePopupState& state, const Inputs& inputs);

    // The card's height for a list of `count` items (one row's height when empty).
    static int listHeight(int count, bool isExpanded);
    // The height of all `count` preview rows, the visible height of them (at most nine) and the card's
    // height around those.
    static int previewContentHeight(int count);
    static int previewViewportHeightFor(int count);
    static int previewHeight(int count);
};
