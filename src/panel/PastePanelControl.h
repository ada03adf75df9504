#pragma once

// What the shortcut actions do with the paste panel: open it (or move its selection), close it, and
// paste the whole queue into the application it was opened over.
class PastePanelControl {
public:
    virtual ~PastePanelControl() = default;

    virtual bool isOpen() const = 0;
    virtual void cancelCandidateMode() = 0;
    virtual void openPastePanel() = 0;
    virtual void pasteAll() = 0;
    virtual void pasteAllHorizontal() = 0;
};
