#pragma once

// Tests' questions to the settings window's view, and the clicks and typing they make on its own parts
// (the sidebar, the search field, the save bar).

#include "SettingsViewTestFixture.h"
#include "settings/SettingsHero.h"
#include "settings/SettingsSidebarRow.h"
#include "settings/SettingsView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

class SettingsViewProbe {
public:
    explicit SettingsViewProbe(SettingsView& view)
        : view_(view)
    {
    }

    // The sidebar.
    QList<SettingsSection> listedSections() const
    {
        QList<SettingsSection> sections;
        for (const SettingsSidebarRow* row : view_.sidebarRows_)
            sections.append(row->section());
        return sections;
    }
    bool isListedSelected(int index) const { return view_.sidebarRows_.at(index)->isSelected(); }
    void clickListed(int index) const { view_.sidebarRows_.at(index)->click(); }
    bool showsNoResults() const { return view_.noResultsLabel_->isVisibleTo(&view_); }

    // The search field: its text as typed, a key typed into it, its clear button.
    void typeSearch(const QString& text) const { view_.searchField_->setText(text); }
    void typeInSearch(const testsupport::TypedKey& key) const
    {
        view_.activateWindow();
        view_.searchField_->setFocus();
        testsupport::typeKey(*view_.searchField_, key);
    }
    // The box around the field, in the view's coordinates.
    QRect searchBoxGeometry() const
    {
        const QWidget* box = view_.searchField_->parentWidget();
        return QRect(box->mapTo(&view_, QPoint()), box->size());
    }
    bool showsClearSearch() const { return view_.clearSearchButton_->isVisibleTo(&view_); }
    void clickClearSearch() const { view_.clearSearchButton_->click(); }

    QString heroTitle() const { return view_.hero_->titleText(); }

    // The save bar.
    bool showsError() const { return view_.errorCapsule_->isVisibleTo(&view_); }
    QString errorText() const { return view_.errorLabel_->text(); }
    bool isSaveEnabled() const { return view_.saveButton_->isEnabled(); }
    void clickCancel() const { view_.cancelButton_->click(); }

private:
    SettingsView& view_;
};
