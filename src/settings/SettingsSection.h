#pragma once

#include "settings/widgets/SettingsStyle.h"

#include <QList>
#include <QString>

// The settings window's sections, in sidebar order.
enum class SettingsSection { queue, shortcuts, account, billing, googleSheetsBridge };

// What the sidebar and the hero show of a section.
struct SettingsSectionInfo {
    QString title;
    QString subtitle;
    QString description;
    // The icon's name (see SymbolIcon).
    QString symbol;
    SettingsStyle::NamedColor accent = SettingsStyle::NamedColor::blue;
};

namespace SettingsSections {
// All five, in order.
const QList<SettingsSection>& allCases();
const SettingsSectionInfo& info(SettingsSection section);
// The sections whose title, subtitle or description holds the query (trimmed, any letter case);
// all of them for an empty query.
QList<SettingsSection> matching(const QString& query);
} // namespace SettingsSections
