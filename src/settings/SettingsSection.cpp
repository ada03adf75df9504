/*
 * Holds the fixed texts, icons and accents of the sections, the order they are listed in, and the
 * search over them. The order comes from the list in allCases, which matching walks too, so search
 * results keep the sidebar's order. A new section needs an entry both in that list and in the
 * table of info.
 */
#include "settings/SettingsSection.h"

#include <map>

using Color = SettingsStyle::NamedColor;

namespace SettingsSections {

const QList<SettingsSection>& allCases()
{
    static const QList<SettingsSection> sections = {SettingsSection::queue, SettingsSection::shortcuts,
                                                    SettingsSection::account, SettingsSection::billing,
                                                    SettingsSection::googleSheetsBridge};
    return sections;
}

const SettingsSectionInfo& info(SettingsSection section)
{
    // Built at the first call and not changed afterwards, so the reference handed out stays valid
    // while the program runs.
    static const std::map<SettingsSection, SettingsSectionInfo> table = {
        {SettingsSection::queue,
         {QStringLiteral("Queue"), QStringLiteral("History and paste behavior"),
          QStringLiteral("Manage clipboard history, saved text limits, and paste cleanup."), QStringLiteral("tray.full"),
          Color::blue}},
        {SettingsSection::shortcuts,
         {QStringLiteral("Shortcuts"), QStringLiteral("Keyboard controls"),
          QStringLiteral("Customize global shortcuts and panel controls for faster copying."), QStringLiteral("keyboard"),
          Color::purple}},
        {SettingsSection::account,
         {QStringLiteral("Account"), QStringLiteral("Email and sign-in"),
          QStringLiteral("Manage your Smart Account sign-in and purchase email."), QStringLiteral("person.crop.circle"),
          Color::gray}},
        {SettingsSection::billing,
         {QStringLiteral("Billing"), QStringLiteral("Plan and credits"),
          QStringLiteral("Review your Smart plan, credit usage, and billing portal."), QStringLiteral("creditcard"),
          Color::mint}},
        {SettingsSection::googleSheetsBridge,
         {QStringLiteral("Google Sheets"), QStringLiteral("Sheets connection"),
          QStringLiteral("Connect Vendrigal to Google Sheets for sheet-aware Smart Fill."), QStringLiteral("tablecells"),
          Color::green}},
    };
    // A section without an entry makes at throw std::out_of_range.
    return table.at(section);
}

QList<SettingsSection> matching(const QString& query)
{
    // The trimmed query is sought as one piece of text, not word by word: " SMART " becomes
    // "smart" and finds Account, Billing and Google Sheets by their descriptions, while "smart
    // credit" finds nothing.
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return allCases();
    QList<SettingsSection> found;
    for (SettingsSection section : allCases()) {
        const SettingsSectionInfo& entry = info(section);
        if (entry.title.toLower().contains(needle) || entry.subtitle.toLower().contains(needle)
            || entry.description.toLower().contains(needle))
            found.append(section);
    }
    return found;
}

} // namespace SettingsSections
