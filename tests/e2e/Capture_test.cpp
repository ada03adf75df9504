// The real program on the session's display, driven with the user's keys (xdotool) against the fixture
// editor: copy, cut and Clear Queue through the global hot keys, and Smart Source capture.
#include "X11Display.h"
#include "support/Desktop.h"
#include "support/FakeAIService.h"
#include "support/FakeHttpServer.h"
#include "support/ProgramTest.h"
#include "support/ThreadCpu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using e2e::clipboardText;
using e2e::xdotool;

bool hudVisible()
{
    return !xdotool({"search", "--onlyvisible", "--name", "^Vendrigal HUD$"}).isEmpty();
}

// The sockets a process has open.
int openSockets(qint64 pid)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    int sockets = 0;
    for (const QString& fd : QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        sockets += QFile::symLinkTarget(fds + '/' + fd).contains(QLatin1String("socket:")) ? 1 : 0;
    return sockets;
}

class CaptureE2ETest : public e2e::ProgramTest {
protected:
    // Starts the program (with `settings` written first and the environment variables added) and waits
    // for its hot keys.
    void startProgram(const QJsonObject& settings = {}, const QMap<QString, QString>& environment = {})
    {
        app = std::make_unique<e2e::VendrigalProcess>();
        for (auto variable = environment.cbegin(); variable != environment.cend(); ++variable)
            app->environment().insert(variable.key(), variable.value());
        if (!settings.isEmpty()) {
            QFile file(settingsPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(settings).toJson());
        }
        app->start();
        ASSERT_TRUE(app->waitForLine("[PermissionManager] Operational mode restored, shortcuts reloaded"))
            << app->lines().join('\n').toStdString();
        ASSERT_TRUE(app->waitForLine("[ShortcutManager] X11 hot key handler installed successfully"));
        ASSERT_TRUE(app->linesStartingWith("[ShortcutManager] FAILED").isEmpty()) << app->lines().join('\n').toStdString();
    }

    // Opens the editor in front with the text typed and selected.
    void openEditorWithSelection(const QString& text)
    {
        editor = std::make_unique<e2e::FixtureEditor>();
        ASSERT_TRUE(editor->pid > 0);
        ASSERT_TRUE(editor->activate());
        if (!text.isEmpty()) {
            xdotool({"type", "--delay", "5", text});
            ASSERT_TRUE(editor->waitForLine(editorLine(text)));
            xdotool({"key", "ctrl+a"});
        }
        e2e::waitUntil([] { return false; }, 150ms);
    }

    static QString editorLine(const QString& text) { return "text=" + QString::fromUtf8(text.toUtf8().toPercentEncoding(" ")); }

    QString settingsPath(const QString& suite = "com.vendrigal.Vendrigal") const
    {
        return app->configDir() + "/" + suite + ".json";
    }
    QJsonObject settings(const QString& suite = "com.vendrigal.Vendrigal") const
    {
        QFile file(settingsPath(suite));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QStringList queue() const
    {
        QStringList items;
        for (const QJsonValue& value : settings().value("savedSnippets").toArray())
            items.append(value.toString());
        return items;
    }
    QJsonArray smartSources() const
    {
        return settings("com.vendrigal.Vendrigal.SmartSources").value("vendrigal_smart_sources").toArray();
    }

    bool waitForQueue(const QStringList& expected, std::chrono::milliseconds timeout = 3s)
    {
        return e2e::waitUntil([&] { return queue() == expected; }, timeout);
    }

    // Ends the program and starts a new one on the same settings folder.
    void restartProgram()
    {
        ASSERT_EQ(app->terminate(), 0);
        earlierRun = std::move(app); // owns the settings folder
        app = std::make_unique<e2e::VendrigalProcess>(earlierRun->configDir());
        app->start();
        ASSERT_TRUE(app->waitForLine("[PermissionManager] Operational mode restored, shortcuts reloaded"))
            << app->lines().join('\n').toStdString();
        ASSERT_TRUE(app->waitForLine("[ShortcutManager] X11 hot key handler installed successfully"));
    }

    std::unique_ptr<e2e::VendrigalProcess> earlierRun;
    std::unique_ptr<e2e::FixtureEditor> editor;
};

TEST_F(CaptureE2ETest, CopyAddsTheSelectionAndPutsTheEarlierClipboardTextBack)
{
    startProgram();
    e2e::ClipboardOwner earlier("earlier text");
    openEditorWithSelection("copy me please");

    xdotool({"key", "alt+c"});

    EXPECT_TRUE(waitForQueue({"copy me please"})) << queue().join('|').toStdString();
    EXPECT_TRUE(e2e::waitUntil([] { return clipboardText() == "earlier text"; }, 2s)) << clipboardText().value_or("<none>").toStdString();
    EXPECT_TRUE(app->waitForLine("[ActionHandler] Handled shortcut action: Copy to Queue"));
    EXPECT_TRUE(e2e::waitUntil(hudVisible, 2s));
    EXPECT_TRUE(editor->waitForLine(editorLine("copy me please"))) << "the document is unchanged";
}

TEST_F(CaptureE2ETest, CopyWithoutEarlierClipboardTextLeavesTheCopiedText)
{
    startProgram();
    openEditorWithSelection("nothing before");
    xdotool({"key", "alt+c"});
    EXPECT_TRUE(waitForQueue({"nothing before"}));
    EXPECT_EQ(clipboardText(), "nothing before");
}

TEST_F(CaptureE2ETest, CopyWhileTheUserStillHoldsTheHotKey)
{
    startProgram();
    openEditorWithSelection("held keys");
    xdotool({"keydown", "alt+c"});
    e2e::waitUntil([] { return false; }, 300ms);
    xdotool({"keyup", "c"});
    xdotool({"keyup", "alt"});
    EXPECT_TRUE(waitForQueue({"held keys"})) << editor->lines.join('\n').toStdString();
}

TEST_F(CaptureE2ETest, CopyWithNothingSelectedShowsTheFailureAfterItsLooks)
{
    startProgram();
    e2e::ClipboardOwner earlier("untouched");
    openEditorWithSelection({});

    QElapsedTimer sinceHotKey;
    sinceHotKey.start();
    xdotool({"key", "alt+c"});
    ASSERT_TRUE(e2e::waitUntil(hudVisible, 3s));
    const qint64 shownAfter = sinceHotKey.elapsed();

    // 0.1 s delay, the keys, 16 looks 50 ms apart: not before 0.8 s. How much later depends on the load
    // of the machine; the exact timeline is the unit tests' (on the fake clock).
    EXPECT_GE(shownAfter, 800);
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(clipboardText(), "untouched");
}

TEST_F(CaptureE2ETest, CutRemovesTheSelectionQueuesItAndRestoresTheClipboard)
{
    startProgram();
    e2e::ClipboardOwner earlier("before the cut");
    openEditorWithSelection("cut this out");

    xdotool({"key", "alt+x"});

    EXPECT_TRUE(waitForQueue({"cut this out"}));
    EXPECT_TRUE(editor->waitForLine("text=")) << editor->lines.join('\n').toStdString();
    EXPECT_TRUE(e2e::waitUntil([] { return clipboardText() == "before the cut"; }, 2s));
}

// A GTK application claims the clipboard with the time of the simulated key; the earlier text is still
// written back over its claim, after a copy and after a cut.
TEST_F(CaptureE2ETest, CopyAndCutFromAGtkEditorGiveTheEarlierClipboardTextBack)
{
    const struct {
        const char* hotKey;
        QByteArray document;
        QByteArray documentAfter;
    } cases[] = {
        {"alt+c", "copied from gtk", "copied from gtk"},
        {"alt+x", "cut from gtk", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotKey);
        startProgram();
        e2e::ClipboardOwner earlier("earlier text");
        e2e::GtkEditor gtk(c.document);
        ASSERT_NE(gtk.window, 0u);
        ASSERT_TRUE(e2e::activateWindow(gtk.window));
        xdotool({"key", "ctrl+a"});

        xdotool({"key", c.hotKey});

        EXPECT_TRUE(waitForQueue({QString::fromUtf8(c.document)})) << queue().join('|').toStdString();
        EXPECT_TRUE(e2e::waitUntil([] { return clipboardText() == "earlier text"; }, 2s))
            << clipboardText().value_or("<none>").toStdString();
        EXPECT_TRUE(gtk.waitForSavedText(c.documentAfter)) << gtk.savedText().toStdString();
        EXPECT_FALSE(app->standardError().contains("Cannot set X11 selection owner")) << app->standardError().toStdString();
        ASSERT_EQ(app->terminate(), 0);
        app.reset();
    }
}

TEST_F(CaptureE2ETest, ClearQueueEmptiesTheQueueAndTheClipboard)
{
    startProgram();
    openEditorWithSelection("to be cleared");
    xdotool({"key", "alt+c"});
    ASSERT_TRUE(waitForQueue({"to be cleared"}));

    xdotool({"key", "ctrl+alt+BackSpace"});

    EXPECT_TRUE(waitForQueue({}));
    EXPECT_TRUE(e2e::waitUntil([] { return !clipboardText(); }, 2s));
    EXPECT_TRUE(app->waitForLine("[ActionHandler] Handled shortcut action: Clear Queue"));
}

TEST_F(CaptureE2ETest, ACustomShortcutFromTheSettingsFileCopies)
{
    // Alt+Shift+K for the copy.
    const QJsonObject custom{{"copyToQueue", QJsonObject{{"keyCode", 40}, {"modifierRaw", 655360}}}};
    startProgram({{"customShortcuts", custom}, {"shortcutDefaultsVersion", 2}});
    openEditorWithSelection("custom key");

    xdotool({"key", "alt+c"});
    e2e::waitUntil([] { return false; }, 1200ms);
    EXPECT_TRUE(queue().isEmpty()) << "the default no longer copies";
    EXPECT_TRUE(app->linesStartingWith("[ActionHandler]").isEmpty());

    // The unclaimed Alt+C went to the editor as typing: select its text again.
    xdotool({"key", "ctrl+a"});
    e2e::waitUntil([] { return false; }, 150ms);
    xdotool({"key", "alt+shift+k"});
    EXPECT_TRUE(app->waitForLine("[ActionHandler] Handled shortcut action: Copy to Queue"));
    EXPECT_TRUE(e2e::waitUntil([&] { return queue().size() == 1; }, 3s)) << editor->lines.join('\n').toStdString();
}

TEST_F(CaptureE2ETest, TheQueueSnippetsAndSettingsSurviveARestartOfTheProgram)
{
    const QJsonArray snippets{QJsonObject{{"text", "Kind regards"}, {"trigger", "kr"}}};
    startProgram({{"savedSnippets", QJsonArray{"older entry"}}, {"savedPermanentSnippets", snippets}, {"historyLimit", 5}});
    openEditorWithSelection("first copy");
    xdotool({"key", "alt+c"});
    ASSERT_TRUE(waitForQueue({"first copy", "older entry"})) << queue().join('|').toStdString();

    restartProgram();
    openEditorWithSelection("second copy");
    xdotool({"key", "alt+c"});

    EXPECT_TRUE(waitForQueue({"second copy", "first copy", "older entry"})) << queue().join('|').toStdString();
    EXPECT_EQ(settings().value("savedPermanentSnippets").toArray(), snippets);
    EXPECT_EQ(settings().value("historyLimit").toInt(), 5);
}

TEST_F(CaptureE2ETest, SmartCaptureStoresSelectedTextAsASource)
{
    startProgram();
    e2e::ClipboardOwner earlier("clipboard before");
    openEditorWithSelection("Revenue grew by twelve percent");

    xdotool({"key", "alt+shift+c"});

    ASSERT_TRUE(app->waitForLine("[SmartCapture] Added SmartSource. Total count: 1", 5s)) << app->lines().join('\n').toStdString();
    EXPECT_TRUE(app->waitForLine("[SmartCapture] Captured selected text: chars=30"));
    ASSERT_TRUE(e2e::waitUntil([&] { return smartSources().size() == 1; }, 2s));
    EXPECT_EQ(smartSources().first().toObject().value("rawText").toString(), "Revenue grew by twelve percent");
    EXPECT_EQ(smartSources().first().toObject().value("type").toString(), "text");
    EXPECT_TRUE(e2e::waitUntil([] { return clipboardText() == "clipboard before"; }, 2s));
}

TEST_F(CaptureE2ETest, ASourceCapturedRightBeforeTheProgramIsEndedIsInItsFileAfterwards)
{
    // Nine large pages already stored make the sources' file slow to write (about 8 MB).
    QJsonArray pages;
    for (int i = 0; i < 9; ++i) {
        const QString text = QStringLiteral("Line of page %1 with a few more words in it\n").arg(i).repeated(20000);
        pages.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                 {"type", "text"},
                                 {"title", QStringLiteral("Page %1").arg(i)},
                                 {"preview", text.left(100)},
                                 {"rawText", text},
                                 {"createdAt", 760000000.0}});
    }
    startProgram({{"vendrigal_smart_sources", pages}});
    openEditorWithSelection("Revenue grew by twelve percent");

    xdotool({"key", "alt+shift+c"});
    ASSERT_TRUE(app->waitForLine("[SmartCapture] Added SmartSource. Total count: 10", 5s)) << app->lines().join('\n').toStdString();
    ASSERT_EQ(app->terminate(), 0); // SIGTERM, while the write may still be under way

    const QJsonArray stored = smartSources();
    ASSERT_EQ(stored.size(), 10);
    const auto captured = std::count_if(stored.begin(), stored.end(), [](const QJsonValue& source) {
        return source.toObject().value("rawText").toString() == "Revenue grew by twelve percent";
    });
    EXPECT_EQ(captured, 1);
}

TEST_F(CaptureE2ETest, SmartCaptureOfALoneAddressKeepsThePlaceholderWhenItsPageFails)
{
    testsupport::FakeHttpServer server(testsupport::FakeHttpServer::OwnThread);
    server.setReply("GET", "/report", testsupport::HttpReply::withStatus(404));
    const QString address = server.url(QStringLiteral("/report")).toString();
    startProgram();
    openEditorWithSelection(address);

    xdotool({"key", "alt+shift+c"});

    ASSERT_TRUE(app->waitForLine("[SmartCapture] Background URL fetch failed; placeholder URL source was kept.", 5s))
        << app->lines().join('\n').toStdString();
    EXPECT_TRUE(app->waitForLine("URLContentFetcher failed: non-2xx response"));
    EXPECT_EQ(server.requestCount("/report"), 1);
    ASSERT_TRUE(e2e::waitUntil([&] { return smartSources().size() == 1; }, 2s));
    const QJsonObject source = smartSources().first().toObject();
    EXPECT_EQ(source.value("type").toString(), "url");
    EXPECT_EQ(source.value("title").toString(), "127.0.0.1");
    EXPECT_EQ(source.value("sourceURL").toString(), address);
    EXPECT_EQ(source.value("rawText").toString(),
              "Source URL: " + address + "\n\nURL content has not been fetched yet.");
    EXPECT_EQ(clipboardText(), std::nullopt) << "no earlier text: the clipboard ends empty";
}

TEST_F(CaptureE2ETest, SmartCaptureOfALoneAddressFetchesItsPageAndGivesItAnAITitle)
{
    testsupport::FakeHttpServer pages(testsupport::FakeHttpServer::OwnThread);
    pages.setReply("GET", "/shop/kettle", testsupport::HttpReply::html(R"(<html><head>
<title>Copper Kettle | Shop</title>
<meta name="description" content="A 1.5 litre copper kettle.">
<script type="application/ld+json">{"@type":"Product","name":"Copper Kettle","offers":{"price":"49.00","priceCurrency":"EUR"}}</script>
</head><body><h1>Copper Kettle</h1><p>Boils fast.</p></body></html>)"));
    testsupport::FakeAIService ai(testsupport::FakeHttpServer::OwnThread);
    ai.setReply("gpt-5-mini", testsupport::FakeAIService::chatReply(R"({"title":"Copper Kettle 1.5 L"})"));
    const QString token = QStringLiteral("e2e-developer-token");
    const QString address = pages.url(QStringLiteral("/shop/kettle")).toString();
    startProgram({}, {{"VENDRIGAL_INTERNAL_DEBUG", "1"},
                      {"VENDRIGAL_SMART_DEV_BEARER_TOKEN", token},
                      {"VENDRIGAL_SMART_PROXY_URL", ai.url().toString()}});
    openEditorWithSelection(address);

    xdotool({"key", "alt+shift+c"});

    ASSERT_TRUE(app->waitForLine("[SmartCapture] Captured URL, saving placeholder and fetching content in background...", 5s))
        << app->lines().join('\n').toStdString();
    ASSERT_TRUE(app->waitForLineStartingWith("URLContentFetcher fetched: title=Copper Kettle | Shop, structuredLines=5, "))
        << app->lines().join('\n').toStdString();
    ASSERT_EQ(pages.requestCount(), 1);
    const testsupport::HttpRequest get = pages.requests().first();
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.header("User-Agent"), "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, "
                                        "like Gecko) Version/17.0 Safari/605.1.15");
    EXPECT_EQ(get.header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(get.header("Accept-Language"), "ja,en-US;q=0.9,en;q=0.8");
    ASSERT_TRUE(e2e::waitUntil([&] {
        return smartSources().size() == 1
            && smartSources().first().toObject().value("rawText").toString().contains("Page Title: Copper Kettle | Shop");
    }, 5s));
    const QJsonObject merged = smartSources().first().toObject();
    EXPECT_EQ(merged.value("type").toString(), "url");
    EXPECT_EQ(merged.value("sourceURL").toString(), address);
    EXPECT_TRUE(merged.value("rawText").toString().startsWith("Source URL: " + address + "\n\nPage Title: "));
    EXPECT_TRUE(merged.value("rawText").toString().contains("Structured page data:\nType: Product\nName: Copper Kettle\n"
                                                            "Price: 49.00\nCurrency: EUR"));
    EXPECT_TRUE(merged.value("rawText").toString().endsWith("Visible page text:\nCopper Kettle\nBoils fast."));

    ASSERT_TRUE(app->waitForLine("[SmartSourceManager] updated AI title: Copper Kettle 1.5 L", 10s))
        << app->lines().join('\n').toStdString();
    ASSERT_EQ(ai.requests().size(), 1);
    const testsupport::HttpRequest titleRequest = ai.requests().first();
    EXPECT_GE(titleRequest.arrived - get.arrived, 2s) << "the title is asked for two seconds after the page came in";
    EXPECT_EQ(titleRequest.header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(ai.body(0).value("model").toString(), "gpt-5-mini");
    EXPECT_TRUE(e2e::waitUntil([&] { return smartSources().first().toObject().value("title").toString() == "Copper Kettle 1.5 L"; }, 2s));
    EXPECT_TRUE(app->linesStartingWith("SmartSourceTitleGenerator started: source=").size() == 1);
    for (const QString& line : app->lines())
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
}

TEST_F(CaptureE2ETest, HostilePagesNeitherFreezeTheProgramNorHoldUpItsEnd)
{
    // One page per core and one more, each of a shape that once took minutes to read (meta tags that
    // never close), read while the user goes on working.
    const int pageCount = QThread::idealThreadCount() + 1;
    testsupport::FakeHttpServer pages(testsupport::FakeHttpServer::OwnThread);
    QStringList addresses;
    for (int i = 0; i < pageCount; ++i) {
        const QByteArray path = "/hostile/" + QByteArray::number(i);
        pages.setReply("GET", path, testsupport::HttpReply::html("<title>meta</title>" + QByteArray("<meta ").repeated(40000)));
        addresses.append(pages.url(QString::fromLatin1(path)).toString());
    }
    startProgram();
    const QString captured = QStringLiteral("[SmartCapture] Captured URL, saving placeholder and fetching content in background...");
    for (int i = 0; i < pageCount; ++i) {
        openEditorWithSelection(addresses[i]);
        xdotool({"key", "alt+shift+c"});
        ASSERT_TRUE(e2e::waitUntil([&] { return app->lines().count(captured) == i + 1; }, 10s))
            << app->lines().join('\n').toStdString();
    }

    // The hot keys and the HUD still work: a copy reaches the queue.
    openEditorWithSelection("copied after the pages");
    xdotool({"key", "alt+c"});
    EXPECT_TRUE(waitForQueue({"copied after the pages"}, 10s)) << app->lines().join('\n').toStdString();
    EXPECT_TRUE(e2e::waitUntil([] { return hudVisible(); }, 5s));
    EXPECT_TRUE(e2e::waitUntil([&] { return app->linesStartingWith("URLContentFetcher fetched: title=meta,").size() == pageCount; }, 30s))
        << app->lines().join('\n').toStdString();

    // And the program ends when asked.
    QElapsedTimer ending;
    ending.start();
    EXPECT_EQ(app->terminate(), 0);
    EXPECT_LT(ending.elapsed(), 5000);
}

TEST_F(CaptureE2ETest, QuittingWhileAPageIsReadEndsTheProgramAtOnce)
{
    // A page of 15 MB of JSON-LD scripts whose values are markup: some seconds of reading.
    QByteArray page = "<head>";
    while (page.size() < 15 * 1024 * 1024)
        page += R"(<script type="application/ld+json">{"@type":"Product","name":"<b>Kettle</b> &amp; pot"}</script>)";
    testsupport::FakeHttpServer pages(testsupport::FakeHttpServer::OwnThread);
    pages.setReply("GET", "/heavy", testsupport::HttpReply::html(page));
    startProgram();

    openEditorWithSelection(pages.url("/heavy").toString());
    xdotool({"key", "alt+shift+c"});
    ASSERT_TRUE(e2e::waitUntil([&] { return testsupport::threadCpuSeconds(QString::number(app->pid()), "PageWorkPool") > 0.05; }, 20s))
        << app->lines().join('\n').toStdString();

    QElapsedTimer ending;
    ending.start();
    EXPECT_EQ(app->terminate(), 0);
    EXPECT_LT(ending.elapsed(), 5000);
    EXPECT_TRUE(app->lines().contains("[AppDelegate] quitting while a page is still being read"))
        << app->lines().join('\n').toStdString();
    EXPECT_TRUE(app->linesStartingWith("URLContentFetcher").isEmpty()) << app->lines().join('\n').toStdString();
}

// Under a descriptor limit of 64, set while the program runs: captured addresses whose redirects cross ten
// ports each, and a browser's idle connections to the bridge, leave the program its settings writes and
// its display; what finds no descriptor fails alone, and a fetch keeps no connection once done.
TEST_F(CaptureE2ETest, UnderALowDescriptorLimitTheProgramKeepsItsWritesAndItsDisplay)
{
    constexpr int pageCount = 4;
    std::vector<std::unique_ptr<testsupport::FakeHttpServer>> servers;
    for (int i = 0; i < 10; ++i)
        servers.push_back(std::make_unique<testsupport::FakeHttpServer>(testsupport::FakeHttpServer::OwnThread));
    QStringList addresses;
    for (int page = 0; page < pageCount; ++page) {
        const QByteArray path = "/page" + QByteArray::number(page);
        servers.back()->setReply("GET", path, testsupport::HttpReply::html("<title>Page " + QByteArray::number(page) + "</title>"));
        for (size_t i = 0; i + 1 < servers.size(); ++i)
            servers[i]->setReply("GET", path, testsupport::HttpReply::redirect(servers[i + 1]->url(QString::fromLatin1(path))));
        addresses.append(servers.front()->url(QString::fromLatin1(path)).toString());
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString bridgePort = QString::number(probe.serverPort());
    probe.close();
    startProgram({}, {{"VENDRIGAL_BRIDGE_PORT", bridgePort}});
    ASSERT_TRUE(app->waitForLine("LocalBridgeServer ready on port " + bridgePort));
    const int idleSockets = openSockets(app->pid());
    rlimit low{};
    ASSERT_EQ(::prlimit(pid_t(app->pid()), RLIMIT_NOFILE, nullptr, &low), 0);
    low.rlim_cur = 64;
    ASSERT_EQ(::prlimit(pid_t(app->pid()), RLIMIT_NOFILE, &low, nullptr), 0);

    const QString captured = QStringLiteral("[SmartCapture] Captured URL, saving placeholder and fetching content in background...");
    for (int page = 0; page < pageCount; ++page) {
        openEditorWithSelection(addresses[page]);
        xdotool({"key", "alt+shift+c"});
        ASSERT_TRUE(e2e::waitUntil([&] { return app->lines().count(captured) == page + 1; }, 10s))
            << app->lines().join('\n').toStdString();
    }
    // Every page is read, or its fetch failed alone with its line; each is stored.
    const auto ended = [&] {
        return app->linesStartingWith("URLContentFetcher fetched: title=Page ").size()
            + app->linesStartingWith("URLContentFetcher failed: no file descriptor is free").size();
    };
    EXPECT_TRUE(e2e::waitUntil([&] { return ended() == pageCount; }, 30s)) << app->lines().join('\n').toStdString();
    EXPECT_TRUE(e2e::waitUntil([&] { return smartSources().size() == pageCount; }, 10s));
    EXPECT_GE(app->linesStartingWith("URLContentFetcher fetched: title=Page ").size(), 1)
        << app->linesStartingWith("URLContentFetcher").join('\n').toStdString();
    // Done, the fetches hold no connection.
    EXPECT_TRUE(e2e::waitUntil([&] { return openSockets(app->pid()) <= idleSockets; }, 5s))
        << openSockets(app->pid()) << " sockets open, " << idleSockets << " before the captures";

    // A browser's idle connections to the bridge take no more than the program can spare.
    std::vector<std::unique_ptr<QTcpSocket>> idleClients;
    for (int i = 0; i < 60; ++i) {
        idleClients.push_back(std::make_unique<QTcpSocket>());
        idleClients.back()->connectToHost(QHostAddress::LocalHost, bridgePort.toUShort());
        EXPECT_TRUE(idleClients.back()->waitForConnected(2000)) << i;
    }
    e2e::waitUntil([] { return false; }, 500ms);

    // The hot keys, the clipboard and the HUD still work, and the queue is written.
    openEditorWithSelection("copied under the limit");
    xdotool({"key", "alt+c"});
    EXPECT_TRUE(waitForQueue({"copied under the limit"}, 10s)) << app->lines().join('\n').toStdString();
    EXPECT_TRUE(e2e::waitUntil([] { return hudVisible(); }, 5s));
    EXPECT_TRUE(app->lines().filter("Too many open files").isEmpty())
        << app->lines().join('\n').toStdString();
    EXPECT_EQ(app->standardError().count("Too many open files"), 0);

    QElapsedTimer ending;
    ending.start();
    EXPECT_EQ(app->terminate(), 0);
    EXPECT_LT(ending.elapsed(), 5000);
}

} // namespace
