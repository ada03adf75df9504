#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"

#include <QJsonDocument>
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

constexpr quint64 ctrl = Shortcut::ctrl;
constexpr quint64 alt = Shortcut::alt;
constexpr quint64 shift = Shortcut::shift;
constexpr quint64 super = Shortcut::super;

QJsonValue parse(const char* json)
{
    return QJsonDocument::fromJson(json).object().value("v");
}

} // namespace

TEST(ShortcutAction, CasesTitlesDefaultsAndListsInDeclarationOrder)
{
    const QStringList raw = [] {
        QStringList names;
        for (ShortcutAction action : ShortcutActions::allCases())
            names << rawValue(action);
        return names;
    }();
    EXPECT_EQ(raw, QStringList({"copyToQueue", "cutToQueue", "openPastePanel", "clearQueue", "snipToQueue",
                                "snipSmartCapture", "pasteAllVertical", "pasteAllInline", "captureSmartSource"}));

    struct Row {
        ShortcutAction action;
        const char* title;
        Shortcut shortcut;
    };
    const Row rows[] = {
        {ShortcutAction::copyToQueue, "Copy to Queue", Shortcut(8, alt)},
        {ShortcutAction::cutToQueue, "Cut to Queue", Shortcut(7, alt)},
        {ShortcutAction::openPastePanel, "Open Paste Panel", Shortcut(9, alt)},
        {ShortcutAction::clearQueue, "Clear Queue", Shortcut(51, ctrl | alt)},
        {ShortcutAction::snipToQueue, "Snip to Queue", Shortcut(1, alt)},
        {ShortcutAction::snipSmartCapture, "Smart Capture from Screen", Shortcut(1, alt | shift)},
        {ShortcutAction::pasteAllVertical, "Paste vertical / Fill Column", Shortcut(125, ctrl)},
        {ShortcutAction::pasteAllInline, "Paste inline / Fill Row", Shortcut(124, ctrl)},
        {ShortcutAction::captureSmartSource, "Smart Capture from Selection", Shortcut(8, alt | shift)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.action).toStdString());
        EXPECT_EQ(title(row.action), QString::fromUtf8(row.title));
        EXPECT_EQ(defaultShortcut(row.action), row.shortcut);
    }

    using A = ShortcutAction;
    const QList<A> global{A::copyToQueue, A::cutToQueue,       A::openPastePanel,    A::clearQueue,
                          A::snipToQueue, A::snipSmartCapture, A::captureSmartSource};
    EXPECT_EQ(ShortcutActions::globalActions(), global);
    EXPECT_EQ(ShortcutActions::panelActions(), QList<A>({A::pasteAllVertical, A::pasteAllInline}));
    EXPECT_EQ(ShortcutActions::settingsActions(), global + QList<A>({A::pasteAllVertical, A::pasteAllInline}));
}

TEST(ShortcutAction, FromRawValueAcceptsOnlyTheExactCaseNames)
{
    EXPECT_EQ(shortcutActionFromRawValue("copyToQueue"), ShortcutAction::copyToQueue);
    EXPECT_EQ(shortcutActionFromRawValue("captureSmartSource"), ShortcutAction::captureSmartSource);
    for (const char* other : {"CopyToQueue", "copytoqueue", "copyToQueue ", "", "title"})
        EXPECT_EQ(shortcutActionFromRawValue(other), std::nullopt) << other;
}

TEST(Shortcut, EveryWayOfMakingOneKeepsOnlyTheFourModifiers)
{
    constexpr quint64 capsLock = 1ull << 16;
    constexpr quint64 function = 1ull << 23;
    constexpr quint64 numericPad = 1ull << 21;
    constexpr quint64 deviceBits = 0x1ff;
    EXPECT_EQ(Shortcut(8, alt | capsLock | function | numericPad | deviceBits).modifiers, alt);
    EXPECT_EQ(Shortcut::normalize(ctrl | capsLock | deviceBits), ctrl);
    EXPECT_EQ(Shortcut::normalize(super | alt | shift | ctrl), super | alt | shift | ctrl);
    EXPECT_EQ(Shortcut::fromJson(parse(R"({"v":{"keyCode":12,"modifierRaw":1114112}})")), Shortcut(12, ctrl));
}

TEST(Shortcut, DisplayStringUsesLinuxKeyNames)
{
    struct Row {
        Shortcut shortcut;
        const char* expected;
    };
    const Row rows[] = {
        {Shortcut(8, alt), "Alt+C"},
        {Shortcut(51, ctrl | alt), "Ctrl+Alt+Backspace"},
        {Shortcut(1, alt | shift), "Alt+Shift+S"},
        {Shortcut(49, super | alt | shift | ctrl), "Ctrl+Alt+Shift+Super+Space"},
        {Shortcut(125, ctrl), "Ctrl+\u2193"},
        {Shortcut(124, ctrl), "Ctrl+\u2192"},
        {Shortcut(123, 0), "\u2190"},
        {Shortcut(126, 0), "\u2191"},
        {Shortcut(36, 0), "Enter"},
        {Shortcut(76, 0), "Enter"},
        {Shortcut(48, alt), "Alt+Tab"},
        {Shortcut(53, 0), "Esc"},
        {Shortcut(115, ctrl), "Ctrl+?(115)"},
        {Shortcut(122, 0), "?(122)"},
        {Shortcut(50, 0), "`"},
        {Shortcut(42, shift), "Shift+\\"},
        {Shortcut(22, 0), "6"},
        {Shortcut(23, 0), "5"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.shortcut.displayString(), QString::fromUtf8(row.expected)) << row.expected;
}

TEST(Shortcut, KeyEquivalent)
{
    struct Row {
        quint16 keyCode;
        QString expected;
    };
    const Row rows[] = {
        {0, "a"},          {8, "c"},           {50, "`"},          {36, QString(QChar(0x0D))},
        {76, QString(QChar(0x0D))}, {48, QString(QChar(0x09))}, {49, " "}, {51, QString(QChar(0x08))},
        {53, QString(QChar(0x1B))}, {115, QString(QChar(0xF729))}, {116, QString(QChar(0xF72C))},
        {117, QString(QChar(0xF728))}, {119, QString(QChar(0xF72B))}, {121, QString(QChar(0xF72D))},
        {123, QString(QChar(0xF702))}, {124, QString(QChar(0xF703))}, {125, QString(QChar(0xF701))},
        {126, QString(QChar(0xF700))}, {122, ""},    {10, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Shortcut(row.keyCode, 0).keyEquivalent(), row.expected) << row.keyCode;
}

TEST(Shortcut, StoredFormRoundTripsWithPinnedBytes)
{
    const Shortcut shortcut(7, ctrl | alt);
    EXPECT_EQ(QJsonDocument(shortcut.toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"keyCode":7,"modifierRaw":1572864})"));
    EXPECT_EQ(Shortcut::fromJson(shortcut.toJson()), shortcut);
    EXPECT_EQ(QJsonDocument(Shortcut(1, alt | shift).toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"keyCode":1,"modifierRaw":655360})"));
}

TEST(Shortcut, DecodingRefusesMissingWrongTypedAndOutOfRangeMembers)
{
    const char* refused[] = {
        R"({"v":{"keyCode":7}})",
        R"({"v":{"modifierRaw":524288}})",
        R"({"v":{"keyCode":"7","modifierRaw":524288}})",
        R"({"v":{"keyCode":7,"modifierRaw":"524288"}})",
        R"({"v":{"keyCode":7.5,"modifierRaw":524288}})",
        R"({"v":{"keyCode":65536,"modifierRaw":524288}})",
        R"({"v":{"keyCode":-1,"modifierRaw":524288}})",
        R"({"v":{"keyCode":7,"modifierRaw":-524288}})",
        R"({"v":{"keyCode":7,"modifierRaw":1e30}})",
        R"({"v":{"keyCode":null,"modifierRaw":524288}})",
        R"({"v":[7,524288]})",
    };
    for (const char* json : refused)
        EXPECT_EQ(Shortcut::fromJson(parse(json)), std::nullopt) << json;

    EXPECT_EQ(Shortcut::fromJson(parse(R"({"v":{"keyCode":65535,"modifierRaw":0,"extra":1}})")), Shortcut(65535, 0));
    // All 64 bits set still decodes, keeping the four modifiers.
    EXPECT_EQ(Shortcut::fromJson(parse(R"({"v":{"keyCode":0,"modifierRaw":18446744073709549568}})")),
              std::optional(Shortcut(0, Shortcut::normalize(18446744073709549568ull))));
}

TEST(Shortcut, EqualityAndHashFollowBothFields)
{
    EXPECT_EQ(Shortcut(8, alt), Shortcut(8, alt | (1ull << 16)));
    EXPECT_NE(Shortcut(8, alt), Shortcut(8, ctrl));
    EXPECT_NE(Shortcut(8, alt), Shortcut(9, alt));
    EXPECT_EQ(qHash(Shortcut(8, alt)), qHash(Shortcut(8, alt)));
    EXPECT_NE(qHash(Shortcut(8, alt)), qHash(Shortcut(8, ctrl)));
}
