/*
 * Lays out the settings window, a sidebar beside a scrolled page with a save bar, and runs its
 * editing cycle. Callbacks from the page change draft_ and then call refresh, which brings the
 * sidebar, hero, error capsule and Save button in line with the current state. Choosing a section
 * or reloading also rebuilds the page from the draft. Saving validates the draft, ends a
 * recording, stores the values, applies the history limit and registers the hot keys again, in
 * that order. One section's page is held at a time, so the card pointers of the other sections are
 * null.
 */
#include "settings/SettingsView.h"

#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "system/ShortcutManager.h"
#include "common/StyleSheet.h"
#include "settings/account/AccountCard.h"
#include "settings/account/BillingCard.h"
#include "settings/pages/GoogleSheetsBridgeCard.h"
#include "settings/pages/QueueSettingsCard.h"
#include "settings/widgets/RoundedPanel.h"
#include "settings/widgets/SectionBadge.h"
#include "settings/widgets/SettingsCard.h"
#include "settings/widgets/SettingsDivider.h"
#include "settings/SettingsHero.h"
#include "settings/SettingsSidebarRow.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/pages/ShortcutSettingsPage.h"
#include "settings/widgets/SymbolIcon.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int sidebarWidth = 286;
constexpr int appIconSide = 46;
// The window manager draws the window's title bar above the view, so the sidebar needs no room for one
// and keeps the same margin at the top as on its other sides.
constexpr int sidebarMargin = 20;

// A widget that fills itself with one colour.
class FilledArea : public QWidget {
public:
    explicit FilledArea(const QColor& color)
        : color_(color)
    {
    }

protected:
    // The colours given to it here are translucent, so the fill tints what lies behind instead of
    // covering it.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// A vertical scroller whose page is always as wide as the view and as tall as its content needs (at
// least the view's height), refitted whenever the page's layout changes.
class PageScrollArea : public QScrollArea {
public:
    explicit PageScrollArea(QWidget* page)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A bar that is shown whatever the page's height keeps the viewport's width from depending
        // on that height; otherwise fitting the page could change its width, and with it the
        // wrapped height just computed.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
        page->setAutoFillBackground(false);
        setWidget(page);
        // The page receives a LayoutRequest when something in its layout is added, removed or
        // changes its size needs; the filter is how the scroll area learns of it.
        page->installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        fitPage();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Queued, so that the fit runs after the page has handled this request itself. The event
        // is passed on, since the page's own layout needs it as well.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { fitPage(); }, Qt::QueuedConnection);
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void fitPage()
    {
        // Wrapped texts make the height depend on the width, so the width is settled first. In a
        // viewport 500 high, a page that needs 820 becomes 820 high and scrolls, while one that
        // needs 300 becomes 500 and its trailing stretch fills the rest.
        const int width = viewport()->width();
        const int needed = widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
        widget()->resize(width, std::max(viewport()->height(), needed));
    }
};

// Made without a parent, like most widgets built below; it gets one when its layout belongs to a
// widget, so a caller must put it into a layout.
QLabel* iconLabel(const QString& symbol, int size, const QColor& color)
{
    auto* label = new QLabel;
    label->setPixmap(SymbolIcon::pixmap(symbol, size, color, 2));
    label->setFixedSize(size, size);
    return label;
}

// The application's icon, or the program's mark on a tile when the application has none.
QWidget* applicationIcon()
{
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) {
        SectionBadge::Look look;
        look.side = appIconSide;
        look.radius = 11;
        look.symbolSize = 22;
        look.startOpacity = 0.95;
        look.endOpacity = 0.7;
        look.shadow = QColor(0, 0, 0, 41);
        look.shadowRadius = 6;
        look.shadowOffset = 3;
        return new SectionBadge(QStringLiteral("app.mark"), SettingsStyle::NamedColor::blue, look);
    }
    auto* label = new QLabel;
    const QPixmap pixmap = icon.pixmap(appIconSide, appIconSide);
    // The icon is drawn through a rounded clip onto a transparent pixmap, which leaves the corners
    // clear for the shadow to follow.
    QPixmap rounded(pixmap.size());
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rounded.rect()), 11, 11);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, pixmap);
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    label->setPixmap(rounded);
    label->setFixedSize(appIconSide, appIconSide);
    auto* shadow = new QGraphicsDropShadowEffect(label);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 41));
    label->setGraphicsEffect(shadow);
    return label;
}

QPushButton* toolbarChevron(const QString& symbol)
{
    auto* button = new QPushButton;
    button->setIcon(SymbolIcon::pixmap(symbol, 16, SettingsStyle::withOpacity(SettingsStyle::secondary(), 0.6), 2));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(34, 30);
    // Disabled and without focus, so the chevron takes no clicks and Tab passes it by.
    button->setEnabled(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 10px; background: %1; }")
                              .arg(StyleSheet::rgba(SettingsStyle::primary(0.04))));
    return button;
}

// The message for hot keys that another program holds: each combination with its action.
QString hotKeyFailureMessage(const QList<ShortcutAction>& failed, const AppSettings& settings)
{
    // Reads the combinations from the stored settings, not from the draft, so it must be called
    // after the draft is written. One failure ends in "may be using it", two or more are joined by
    // commas and end in "them". Both texts are passed to a single arg call, so a percent sign
    // within a combination is not taken for a placeholder.
    QStringList parts;
    for (ShortcutAction action : failed)
        parts.append(QStringLiteral("%1 (%2)").arg(settings.shortcut(action).displayString(), title(action)));
    return QStringLiteral("Could not register %1: another program may be using %2.")
        .arg(parts.join(QStringLiteral(", ")), failed.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

} // namespace

// The parameter is moved into collaborators_, and the account model and the draft are made from
// that member; it must therefore be declared before both in the class.
SettingsView::SettingsView(Collaborators collaborators, QWidget* parent)
    : VisualEffectView(parent)
    , collaborators_(std::move(collaborators))
    , accountModel_(collaborators_.account)
    , draft_(SettingsDraft::fromStored(collaborators_.settings))
{
    setMinimumSize(860, 600);
    auto* root = new QHBoxLayout(this);
    root->setSpacing(0);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(makeSidebar());
    root->addWidget(new SettingsDivider(Qt::Vertical, 0.55));
    root->addWidget(makeContentColumn(), 1);
    // These come last because rebuildPage inserts into pageStack_ and refresh touches widgets from
    // the sidebar as well as the content column.
    rebuildPage();
    refresh();
}

// Left to QWidget's destructor, the page would be deleted with the other children after this
// class's own members are gone, and its callbacks would then reach destroyed objects.
SettingsView::~SettingsView()
{
    // The shortcut page may still be recording; it reports the end to this view, so it goes first.
    delete page_.data();
}

QWidget* SettingsView::makeSidebar()
{
    auto* sidebar = new FilledArea(QColor(0, 0, 0, 20));
    sidebar->setFixedWidth(sidebarWidth);
    auto* stack = new QVBoxLayout(sidebar);
    stack->setSpacing(18);
    stack->setContentsMargins(sidebarMargin, sidebarMargin, sidebarMargin, sidebarMargin);
    stack->addWidget(makeSearchField());
    stack->addWidget(makeAppHeader());

    auto* list = new QWidget;
    sectionList_ = new QVBoxLayout(list);
    sectionList_->setSpacing(6);
    sectionList_->setContentsMargins(0, 0, 0, 0);
    // Stays the last item of the list: rebuildSidebar inserts the rows before it and shows it when
    // no section matches.
    noResultsLabel_ = SettingsStyle::label(QStringLiteral("No Results"), 13, QFont::Medium, SettingsStyle::secondary());
    noResultsLabel_->setAlignment(Qt::AlignHCenter);
    noResultsLabel_->setContentsMargins(0, 18, 0, 18);
    sectionList_->addWidget(noResultsLabel_);
    stack->addWidget(list);
    stack->addStretch(1);
    return sidebar;
}

QWidget* SettingsView::makeSearchField()
{
    auto* box = new RoundedPanel(10, SettingsStyle::primary(0.08));
    auto* row = new QHBoxLayout(box);
    row->setSpacing(8);
    row->setContentsMargins(11, 8, 11, 8);
    row->addWidget(iconLabel(QStringLiteral("magnifyingglass"), 16, SettingsStyle::secondary()));

    searchField_ = new QLineEdit;
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    searchField_->setFont(SettingsStyle::font(14));
    searchField_->setFrame(false);
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Refresh uses the hero and the save bar, which do not exist yet at this point, so the text
    // must not change while the view is being built.
    connect(searchField_, &QLineEdit::textChanged, this, [this] { refresh(); });
    row->addWidget(searchField_, 1);

    clearSearchButton_ = new QToolButton;
    clearSearchButton_->setIcon(SymbolIcon::pixmap(QStringLiteral("xmark.circle.fill"), 13, SettingsStyle::secondary(), 2));
    clearSearchButton_->setIconSize(QSize(13, 13));
    clearSearchButton_->setAccessibleName(QStringLiteral("Clear search"));
    clearSearchButton_->setCursor(Qt::PointingHandCursor);
    clearSearchButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(clearSearchButton_, &QToolButton::clicked, this, [this] { setSettingsSearch(QString()); });
    row->addWidget(clearSearchButton_);
    return box;
}

QWidget* SettingsView::makeAppHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setSpacing(12);
    row->setContentsMargins(12, 2, 12, 0);
    row->addWidget(applicationIcon());
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(SettingsStyle::label(QStringLiteral("Vendrigal"), 16, QFont::Bold));
    names->addWidget(SettingsStyle::label(QStringLiteral("Clipboard Manager"), 12, QFont::Medium, SettingsStyle::secondary()));
    row->addLayout(names, 1);
    return header;
}

QWidget* SettingsView::makeContentColumn()
{
    auto* column = new FilledArea(SettingsStyle::withOpacity(palette().color(QPalette::Window), 0.52));
    auto* stack = new QVBoxLayout(column);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(makeToolbar());

    auto* pageArea = new QWidget;
    pageStack_ = new QVBoxLayout(pageArea);
    pageStack_->setSpacing(20);
    pageStack_->setContentsMargins(32, 18, 32, 28);
    // The hero holds index 0 and the stretch stays at the end; rebuildPage counts on this when it
    // inserts the page at index 1.
    hero_ = new SettingsHero(selectedSection_);
    pageStack_->addWidget(hero_);
    pageStack_->addStretch(1);

    // The page area has its layout by now, which QScrollArea requires of a widget before it is
    // set.
    auto* scroll = new PageScrollArea(pageArea);
    stack->addWidget(scroll, 1);
    stack->addWidget(new SettingsDivider(Qt::Horizontal, 0.55));
    stack->addWidget(makeSaveBar());
    return column;
}

QWidget* SettingsView::makeToolbar()
{
    auto* toolbar = new QWidget;
    auto* row = new QHBoxLayout(toolbar);
    row->setSpacing(8);
    row->setContentsMargins(32, 14, 32, 4);
    row->addWidget(toolbarChevron(QStringLiteral("chevron.left")));
    row->addWidget(toolbarChevron(QStringLiteral("chevron.right")));
    row->addStretch(1);
    return toolbar;
}

QWidget* SettingsView::makeSaveBar()
{
    auto* bar = new FilledArea(QColor(0, 0, 0, 15));
    auto* row = new QHBoxLayout(bar);
    row->setSpacing(12);
    row->setContentsMargins(32, 14, 32, 14);

    auto* capsule = new RoundedPanel(6, SettingsStyle::named(SettingsStyle::NamedColor::orange, 0.1));
    auto* capsuleRow = new QHBoxLayout(capsule);
    capsuleRow->setSpacing(6);
    capsuleRow->setContentsMargins(10, 6, 10, 6);
    capsuleRow->addWidget(iconLabel(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                    SettingsStyle::named(SettingsStyle::NamedColor::orange)));
    errorLabel_ = SettingsStyle::label(QString(), 11);
    // Ignored keeps the message's length out of the width calculation, so a long error cannot
    // widen the window. What gets cut off can be read in the tooltip that refresh sets.
    errorLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    capsuleRow->addWidget(errorLabel_, 1);
    errorCapsule_ = capsule;
    row->addWidget(capsule, 1);
    // While the capsule is hidden, this spacer takes the free width and keeps the buttons at the
    // right; while it is shown, its stretch of 1 wins over the spacer's 0.
    row->addStretch(0);

    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
    saveButton_ = new QPushButton(QStringLiteral("Save"));
    SettingsStyle::makeProminent(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveChanges(); });
    row->addWidget(cancelButton_);
    row->addWidget(saveButton_);
    return bar;
}

QWidget* SettingsView::page() const
{
    return page_;
}

// Null unless its section is selected, as are the four getters below. A pointer obtained here must
// not be kept, since each rebuildPage, a reload included, replaces the card.
QueueSettingsCard* SettingsView::queueCard() const
{
    return queueCard_;
}

ShortcutSettingsPage* SettingsView::shortcutPage() const
{
    return shortcutPage_;
}

GoogleSheetsBridgeCard* SettingsView::sheetsCard() const
{
    return sheetsCard_;
}

AccountCard* SettingsView::accountCard() const
{
    return accountCard_;
}

BillingCard* SettingsView::billingCard() const
{
    return billingCard_;
}

QString SettingsView::settingsSearch() const
{
    return searchField_->text();
}

// The search narrows the sidebar alone: a selected section that does not match loses its row, but
// its page stays open.
QList<SettingsSection> SettingsView::visibleSections() const
{
    return SettingsSections::matching(settingsSearch());
}

// Compared by value at each call instead of tracked with a flag, so changing the limit from 10 to
// 25 and back to 10 leaves nothing pending.
bool SettingsView::hasPendingChanges() const
{
    return draft_.differsFrom(collaborators_.settings);
}

// Discards unsaved edits. The draft is replaced before the page is rebuilt, because the new card
// takes its values from it.
void SettingsView::reloadDraftSettings()
{
    error_.reset();
    draft_ = SettingsDraft::fromStored(collaborators_.settings);
    rebuildPage();
    refresh();
    // These two sections show accountModel_ instead of the draft, so their data needs a request of
    // its own.
    if (selectedSection_ == SettingsSection::account || selectedSection_ == SettingsSection::billing)
        accountModel_.loadSmartAccountInfo(false);
}

void SettingsView::saveChanges()
{
    // The Return key calls this directly, past a disabled Save button, so the check is needed here
    // too. Without changes the window stays open.
    if (!hasPendingChanges())
        return;
    // A refusal comes before anything is written, so the stored settings stay whole and the window
    // remains open for a correction.
    if (const std::optional<ShortcutValidationError> refusal = draft_.validate()) {
        showError(refusal->errorDescription());
        return;
    }
    // The hot keys come back from a recording before they are registered anew.
    if (shortcutPage_)
        shortcutPage_->stopRecording();
    // Written first, because the two calls after it are not given the draft, and the failure
    // message reads the stored shortcuts.
    draft_.writeTo(collaborators_.settings);
    collaborators_.history.applyLimit();
    const QList<ShortcutAction> failed = collaborators_.shortcuts.reloadShortcuts();
    if (!failed.isEmpty()) {
        // Stored all the same: the keys work once the other program lets them go (at the next reload).
        showError(hotKeyFailureMessage(failed, collaborators_.settings));
        return;
    }
    refresh();
    collaborators_.closeWindow();
}

// Does not touch the draft; abandoned edits go when the window is next shown and showEvent reloads
// the stored settings.
void SettingsView::cancel()
{
    collaborators_.closeWindow();
}

// Keeps the draft, so edits made in one section survive a visit to another and are saved together.
// The selection is set first because both the page and the sidebar are rebuilt from it.
void SettingsView::selectSection(SettingsSection section)
{
    selectedSection_ = section;
    error_.reset();
    rebuildPage();
    refresh();
    if (section == SettingsSection::account || section == SettingsSection::billing)
        accountModel_.loadSmartAccountInfo(false);
}

void SettingsView::setSettingsSearch(const QString& text)
{
    // A changed text already refreshes through textChanged. The second call then finds the same
    // sections and selection, and leaves the rows as they are.
    searchField_->setText(text);
    refresh();
}

void SettingsView::updateShortcut(const Shortcut& shortcut, ShortcutAction action)
{
    // An error on display may be about the combination being replaced here, so it is cleared; the
    // queue setters below leave it standing.
    error_.reset();
    draft_.shortcuts[action] = shortcut;
    refresh();
}

// Like the other draft setters, refreshes without rebuilding the page: the edit comes from a
// control on that page, and a rebuild would replace the control, and its focus, in the middle of
// the edit.
void SettingsView::setHistoryLimit(int limit)
{
    draft_.historyLimit = limit;
    refresh();
}

void SettingsView::setHistoryLimitUnlimited(bool unlimited)
{
    draft_.historyLimitUnlimited = unlimited;
    refresh();
}

void SettingsView::setDeletePastedQueueItems(bool enabled)
{
    draft_.deletePastedQueueItems = enabled;
    refresh();
}

// Passing no message hides the capsule.
void SettingsView::showError(const std::optional<QString>& message)
{
    error_ = message;
    refresh();
}

void SettingsView::showEvent(QShowEvent* event)
{
    VisualEffectView::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // must not throw away edits. A show made by the program starts again from the stored settings.
    if (!event->spontaneous())
        reloadDraftSettings();
}

void SettingsView::keyPressEvent(QKeyEvent* event)
{
    // Keys arrive here when the focused child has ignored them, so a control that uses Escape or
    // Return itself keeps it.
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return in a text field only ends the edit; elsewhere it is Save's key.
        if (auto* field = qobject_cast<QLineEdit*>(focusWidget()))
            field->clearFocus();
        else
            saveChanges();
        return;
    default:
        VisualEffectView::keyPressEvent(event);
    }
}

// Derives everything outside the page from the selection, the search text, the error and the
// draft. It changes none of these and can be repeated freely, so a method that alters one of them
// just calls it afterwards.
void SettingsView::refresh()
{
    rebuildSidebar();
    clearSearchButton_->setVisible(!settingsSearch().isEmpty());
    hero_->setSection(selectedSection_);
    errorCapsule_->setVisible(error_.has_value());
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setToolTip(error_.value_or(QString()));
    saveButton_->setEnabled(hasPendingChanges());
}

void SettingsView::rebuildSidebar()
{
    const QList<SettingsSection> sections = visibleSections();
    // Refresh runs at every edit, so the rows are kept unless the matches or the selection
    // changed. Going from "paste" to "paste " still matches Queue alone and rebuilds nothing.
    if (sections == listedSections_ && listedSelection_ == selectedSection_)
        return;
    for (SettingsSidebarRow* row : sidebarRows_) {
        // Hidden and taken out of the layout at once, since deleteLater keeps the row alive until
        // the event loop runs again and it would otherwise stand beside its replacement.
        row->hide();
        sectionList_->removeWidget(row);
        row->deleteLater();
    }
    sidebarRows_.clear();
    for (SettingsSection section : sections) {
        auto* row = new SettingsSidebarRow(section, section == selectedSection_);
        // Selecting rebuilds the list, this row included; rows go with deleteLater, after the click.
        connect(row, &SettingsSidebarRow::clicked, this, [this, section] { selectSection(section); });
        // The last index belongs to the "No Results" label. With the label alone, count is 1 and
        // the first row goes to 0; the next finds 2 and goes to 1, so the rows keep the order of
        // the sections.
        sectionList_->insertWidget(sectionList_->count() - 1, row);
        sidebarRows_.append(row);
    }
    noResultsLabel_->setVisible(sections.isEmpty());
    listedSections_ = sections;
    listedSelection_ = selectedSection_;
}

void SettingsView::rebuildPage()
{
    // A recording ends with its page (so the hot keys come back at once).
    if (shortcutPage_)
        shortcutPage_->stopRecording();
    // There is no page yet at the call from the constructor. Later the old one is hidden
    // immediately, because its deletion waits for the event loop.
    if (page_) {
        page_->hide();
        pageStack_->removeWidget(page_);
        page_->deleteLater();
    }
    // makePage sets the pointer of the selected section and no other, so all are cleared first;
    // otherwise one would still point into the page about to be deleted.
    queueCard_ = nullptr;
    shortcutPage_ = nullptr;
    sheetsCard_ = nullptr;
    accountCard_ = nullptr;
    billingCard_ = nullptr;
    page_ = makePage();
    pageStack_->insertWidget(1, page_);
}

// Returns the card within its titled section, and that whole becomes page_, while the card pointer
// refers to the inner part. Queue and shortcut cards are made from the draft, which is why unsaved
// edits reappear when their section is opened again. The callbacks capture this view, so they must
// not run after it is gone.
QWidget* SettingsView::makePage()
{
    switch (selectedSection_) {
    case SettingsSection::queue: {
        auto* card = new QueueSettingsCard(draft_);
        card->onHistoryLimitChanged = [this](int limit) { setHistoryLimit(limit); };
        card->onHistoryLimitUnlimitedChanged = [this](bool on) { setHistoryLimitUnlimited(on); };
        card->onDeletePastedQueueItemsChanged = [this](bool on) { setDeletePastedQueueItems(on); };
        queueCard_ = card;
        return settingsSection(QStringLiteral("Queue"), QStringLiteral("Control how copied text is stored and cleaned up after paste."),
                               card);
    }
    case SettingsSection::shortcuts: {
        auto* page = new ShortcutSettingsPage(draft_);
        page->onShortcutChanged = [this](ShortcutAction action, const Shortcut& shortcut) { updateShortcut(shortcut, action); };
        // Hot keys are suspended during a recording, or pressing a registered combination could
        // trigger its action instead of being recorded. They return when the page reports false,
        // so each way of leaving a recording has to pass through that report.
        page->onRecordingChanged = [this](bool recording) {
            if (recording)
                collaborators_.shortcuts.suspendHotKeys();
            else
                collaborators_.shortcuts.resumeHotKeys();
        };
        shortcutPage_ = page;
        return settingsSection(QStringLiteral("Keyboard Shortcuts"),
                               QStringLiteral("Customize global actions and panel-only controls."), page);
    }
    case SettingsSection::googleSheetsBridge: {
        auto* card = new GoogleSheetsBridgeCard(collaborators_.sheetContext);
        card->onConnect = [this] { collaborators_.openSheetsInstallPage(); };
        sheetsCard_ = card;
        return settingsSection(QStringLiteral("Google Sheets Bridge"),
                               QStringLiteral("Connect the Chrome extension for sheet-aware Smart Fill."), card);
    }
    case SettingsSection::account: {
        // This card and the billing card work on the account model directly; what they do does not
        // enter the draft and leaves the Save button as it is.
        auto* card = new AccountCard(accountModel_);
        accountCard_ = card;
        return settingsSection(QStringLiteral("Account"), QStringLiteral("Manage the email address used for Smart sign-in."),
                               card);
    }
    case SettingsSection::billing: {
        auto* card = new BillingCard(accountModel_);
        billingCard_ = card;
        return settingsSection(QStringLiteral("Billing"),
                               QStringLiteral("Review your Smart plan, credit usage, and billing portal."), card);
    }
    }
    // Reached for a value outside the enumeration; an empty widget keeps rebuildPage from
    // inserting null. The switch has no default, so a compiler can warn about a section that was
    // forgotten.
    return new QWidget;
}
