#include "shortcuts/StoredShortcut.h"

#include <QJsonDocument>
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

QJsonValue parse(const char* json)
{
    return QJsonDocument::fromJson(json).object().value("v");
}

QByteArray stored(const Shortcut& shortcut)
{
    const std::optional<QJsonObject> json = StoredShortcut::toJson(shortcut);
    return json ? QJsonDocument(*json).toJson(QJsonDocument::Compact) : QByteArray("<none>");
}

} // namespace

TEST(StoredShortcut, KeysAndModifiersTakeTheirStoredNumbers)
{
    struct Row {
        Shortcut shortcut;
        const char* json;
    };
    const Row rows[] = {
        {Qt::CTRL | Qt::ALT | Qt::Key_X, R"({"keyCode":7,"modifierRaw":1572864})"},
        {Qt::ALT | Qt::SHIFT | Qt::Key_S, R"({"keyCode":1,"modifierRaw":655360})"},
        {Qt::META | Qt::Key_A, R"({"keyCode":0,"modifierRaw":262144})"},
        {Qt::CTRL | Qt::Key_Q, R"({"keyCode":12,"modifierRaw":1048576})"},
        {Qt::CTRL | Qt::Key_W, R"({"keyCode":13,"modifierRaw":1048576})"},
        {Qt::CTRL | Qt::Key_2, R"({"keyCode":19,"modifierRaw":1048576})"},
        {Qt::SHIFT | Qt::Key_Tab, R"({"keyCode":48,"modifierRaw":131072})"},
        {Shortcut(Qt::Key_Space, {}), R"({"keyCode":49,"modifierRaw":0})"},
        {Shortcut(Qt::Key_Escape, {}), R"({"keyCode":53,"modifierRaw":0})"},
        {Qt::CTRL | Qt::Key_Return, R"({"keyCode":36,"modifierRaw":1048576})"},
        {Qt::CTRL | Qt::Key_Enter, R"({"keyCode":76,"modifierRaw":1048576})"},
        {Qt::CTRL | Qt::Key_Backspace, R"({"keyCode":51,"modifierRaw":1048576})"},
        {Qt::CTRL | Qt::Key_Delete, R"({"keyCode":117,"modifierRaw":1048576})"},
        {Qt::CTRL | Qt::Key_Right, R"({"keyCode":124,"modifierRaw":1048576})"},
        {Qt::CTRL | Qt::Key_Down, R"({"keyCode":125,"modifierRaw":1048576})"},
        {Qt::CTRL | Qt::Key_F1, R"({"keyCode":122,"modifierRaw":1048576})"},
        {Qt::CTRL | Qt::Key_F20, R"({"keyCode":90,"modifierRaw":1048576})"},
        // The keypad's keys have numbers of their own; the keypad flag is no modifier bit.
        {Shortcut(Qt::Key_1, Qt::KeypadModifier | Qt::AltModifier), R"({"keyCode":83,"modifierRaw":524288})"},
        {Shortcut(Qt::Key_8, Qt::KeypadModifier), R"({"keyCode":91,"modifierRaw":0})"},
        {Shortcut(Qt::Key_Plus, Qt::KeypadModifier), R"({"keyCode":69,"modifierRaw":0})"},
        {Shortcut(Qt::Key_Control, {}), R"({"keyCode":55,"modifierRaw":0})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(stored(row.shortcut), QByteArray(row.json));
        EXPECT_EQ(StoredShortcut::fromJson(QJsonDocument::fromJson(row.json).object()), row.shortcut);
    }
}

TEST(StoredShortcut, EveryStoredKeyCodeReadsBackToItself)
{
    int keys = 0;
    for (int code = 0; code <= 127; ++code) {
        const std::optional<Shortcut> read =
            StoredShortcut::fromJson(QJsonObject{{"keyCode", code}, {"modifierRaw", 1 << 19}});
        if (!read)
            continue;
        ++keys;
        const std::optional<QJsonObject> written = StoredShortcut::toJson(*read);
        ASSERT_TRUE(written) << code;
        // Qt does not tell the right-hand Ctrl, Shift and Alt from the left-hand ones.
        const int expected = code == 54 ? 55 : code == 60 ? 56 : code == 61 ? 58 : code;
        EXPECT_EQ(written->value("keyCode").toInt(), expected) << code;
        EXPECT_EQ(written->value("modifierRaw").toInt(), 1 << 19) << code;
    }
    // Letters, digits, punctuation, editing and navigation keys, modifiers, F1-F20 and the keypad.
    EXPECT_EQ(keys, 108);
}

TEST(StoredShortcut, ReadingKeepsOnlyTheFourModifierBits)
{
    constexpr quint64 capsLock = 1ull << 16;
    constexpr quint64 numericPad = 1ull << 21;
    constexpr quint64 function = 1ull << 23;
    constexpr quint64 deviceBits = 0x1ff;
    const QJsonObject json{{"keyCode", 8}, {"modifierRaw", qint64((1ull << 19) | capsLock | numericPad | function | deviceBits)}};
    EXPECT_EQ(StoredShortcut::fromJson(json), Shortcut(Qt::ALT | Qt::Key_C));
    EXPECT_EQ(StoredShortcut::fromJson(parse(R"({"v":{"keyCode":12,"modifierRaw":1114112}})")), Qt::CTRL | Qt::Key_Q);
    // All 64 bits set still reads, keeping the four modifiers.
    EXPECT_EQ(StoredShortcut::fromJson(parse(R"({"v":{"keyCode":0,"modifierRaw":18446744073709549568}})")),
              Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_A);
}

TEST(StoredShortcut, ReadingRefusesMissingWrongTypedOutOfRangeMembersAndUnknownKeys)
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
        // Numbers that name no key.
        R"({"v":{"keyCode":10,"modifierRaw":524288}})",
        R"({"v":{"keyCode":52,"modifierRaw":524288}})",
        R"({"v":{"keyCode":65535,"modifierRaw":0}})",
    };
    for (const char* json : refused)
        EXPECT_EQ(StoredShortcut::fromJson(parse(json)), std::nullopt) << json;

    EXPECT_EQ(StoredShortcut::fromJson(parse(R"({"v":{"keyCode":7,"modifierRaw":0,"extra":1}})")),
              Shortcut(Qt::Key_X, {}));
}

TEST(StoredShortcut, AKeyWithoutAStoredNumberHasNoStoredForm)
{
    EXPECT_EQ(StoredShortcut::toJson(Qt::CTRL | Qt::Key_F21), std::nullopt);
    EXPECT_EQ(StoredShortcut::toJson(Shortcut(Qt::Key(0x416), Qt::AltModifier)), std::nullopt); // a Cyrillic letter
    EXPECT_EQ(StoredShortcut::keyCode(QKeyCombination(Qt::KeypadModifier, Qt::Key_Home)), std::nullopt);
    EXPECT_EQ(StoredShortcut::keyCode(Qt::Key_Home), quint16(115));
}
