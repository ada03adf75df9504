// The paste panel with Japanese, Chinese and emoji entries on the session's desktop: the desktop's fonts
// have a glyph for every character, the panel's picture shows the CJK text (read back with OCR when
// Tesseract has the Japanese and Chinese data) and the emoji in colour, and a pasted entry arrives whole.
#include "X11Display.h"
#include "support/Desktop.h"
#include "support/ProgramTest.h"

#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString panelName = QStringLiteral("^Vendrigal Paste Panel$");
const QString japanese = QStringLiteral("日本語のテキスト");
const QString chinese = QStringLiteral("简体中文文本");
const QString emoji = QStringLiteral("🎉 🍣 🌈");
// Newest first: the panel's first row is the Japanese entry.
const QStringList queue = {japanese, chinese, emoji};

QString editorLine(const QString& text)
{
    return "text=" + QString::fromUtf8(text.toUtf8().toPercentEncoding(" "));
}

// The characters of the text that no font of the desktop has: Qt lays them out as glyph 0 (a box).
int missingGlyphs(const QString& text)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            missing += glyph == 0;
    return missing;
}

// Warm, saturated pixels (reds, oranges, yellows): the queue panel's own colours are teal to indigo and
// white, so these come from colour emoji (and a few from the search field's caret). Measured on this
// panel: 143 with the three emoji in colour; 0 to 15 (the caret) with them drawn by a monochrome font.
int warmPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            const int hue = colour.hsvHue();
            count += hue >= 0 && (hue <= 70 || hue >= 330) && colour.hsvSaturationF() >= 0.5 && colour.valueF() >= 0.5;
        }
    }
    return count;
}

bool tesseractHas(const QStringList& languages)
{
    const QStringList installed = e2e::output(QStringLiteral("tesseract"), {"--list-langs"}).split('\n');
    for (const QString& language : languages)
        if (!installed.contains(language))
            return false;
    return true;
}

// The text of one row of the panel read by OCR: the row cut out (the list's rows are 28 pixels high, 4
// apart, the first 34 below the panel's top), enlarged and turned dark on light, with the spaces Tesseract
// puts between CJK characters taken out.
QString rowText(const QString& shot, int row)
{
    const QString prepared = shot + QStringLiteral(".ocr.png");
    const QString band = QStringLiteral("230x28+0+%1").arg(34 + row * 32);
    e2e::run(QStringLiteral("convert"),
             {shot, "-crop", band, "+repage", "-resize", "300%", "-colorspace", "Gray", "-negate", prepared});
    QProcess ocr;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(environment);
    ocr.start(QStringLiteral("tesseract"), {prepared, "stdout", "-l", "jpn+chi_sim", "--psm", "7"});
    ocr.waitForFinished(60000);
    QFile::remove(prepared);
    return QString::fromUtf8(ocr.readAllStandardOutput()).remove(QLatin1Char(' ')).trimmed();
}

class PanelScriptsE2ETest : public e2e::ProgramTest {
protected:
    void SetUp() override
    {
        e2e::ProgramTest::SetUp();
        if (IsSkipped())
            return;
        app = std::make_unique<e2e::VendrigalProcess>();
        QFile file(app->configDir() + "/com.vendrigal.Vendrigal.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"savedSnippets", QJsonArray::fromStringList(queue)}}).toJson());
        file.close();
        app->start();
        ASSERT_TRUE(app->waitForLine("[PermissionManager] Operational mode restored, shortcuts reloaded"))
            << app->lines().join('\n').toStdString();
        editor = std::make_unique<e2e::FixtureEditor>(QStringLiteral("Paste Target"));
        ASSERT_GT(editor->pid, 0);
        ASSERT_TRUE(editor->activate());
        e2e::moveMouse({300, 200});
        e2e::key("alt+v");
        ASSERT_TRUE(e2e::waitUntil([&] { return !(panel = e2e::shownWindow(panelName)).isEmpty(); }, 5s))
            << app->lines().join('\n').toStdString();
        // The panel has the keyboard once it has drawn itself.
        ASSERT_TRUE(e2e::waitUntil([&] { return e2e::xdotool({"getwindowfocus"}) == panel; }, 2s));
        shot = QDir(QStringLiteral(VENDRIGAL_SOURCE_DIR)).filePath("build/screenshots/panel-cjk-emoji.png");
        QDir().mkpath(QFileInfo(shot).path());
        ASSERT_EQ(e2e::run(QStringLiteral("import"), {"-window", panel, shot}), 0);
    }

    std::unique_ptr<e2e::FixtureEditor> editor;
    QString panel;
    QString shot;
};

} // namespace

TEST_F(PanelScriptsE2ETest, TheDesktopsFontsHaveAGlyphForEveryCharacterOfTheEntries)
{
    for (const QString& entry : queue)
        EXPECT_EQ(missingGlyphs(entry), 0) << entry.toStdString();
}

TEST_F(PanelScriptsE2ETest, TheEmojiShowInColourAndTheJapaneseEntryPastesWhole)
{
    EXPECT_GT(warmPixels(QImage(shot)), 50) << shot.toStdString();
    e2e::key("Return");
    EXPECT_TRUE(editor->waitForLine(editorLine(japanese))) << editor->lines.join('\n').toStdString();
}

TEST_F(PanelScriptsE2ETest, OcrReadsTheJapaneseAndChineseEntriesOffThePanel)
{
    if (!tesseractHas({"jpn", "chi_sim"}))
        GTEST_SKIP() << "Tesseract has no Japanese or no Simplified Chinese data here";
    for (const auto& [row, entry] : {std::pair(0, japanese), std::pair(1, chinese)}) {
        const QString text = rowText(shot, row);
        EXPECT_TRUE(text.contains(entry)) << text.toStdString();
    }
}
