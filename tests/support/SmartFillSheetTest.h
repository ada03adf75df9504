#pragma once

// The stage of the Smart Fill end-to-end tests: the real program with its Smart Sources, the fake AI
// service, and a browser window on the page that plays the spreadsheet (SheetPage), which becomes the
// active window and reports its selected cell to the program's bridge. The user's keys and clicks come
// from xdotool (Desktop.h).

#include "support/Chromium.h"
#include "support/Desktop.h"
#include "support/FakeAIService.h"
#include "support/SheetPage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUuid>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace e2e {

// A person's card, stored as a text Smart Source; the fake model answers each field from it.
struct ContactCard {
    QString name;
    QString email;
    QString phone;

    QString value(const QString& label) const
    {
        return label == "Name" ? name : label == "Email" ? email : label == "Phone" ? phone : QString();
    }
    // The stored source; a later `createdAt` is a newer source.
    QJsonObject source(double createdAt) const
    {
        return {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                {"type", "text"},
                {"title", "Contact card of " + name},
                {"preview", "Name: " + name + " Email: " + email},
                {"rawText", "Name: " + name + "\nEmail: " + email + "\nPhone: " + phone},
                {"createdAt", createdAt}};
    }
};

class SmartFillSheetTest : public testing::Test {
protected:
    inline static const QStringList headers = {"Name", "Email", "Phone"};
    inline static const QString panelName = QStringLiteral("^Vendrigal Paste Panel$");

    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // The labels a chat request asks for, in order, as its prompt lists them.
    static QStringList requestedLabels(const testsupport::HttpRequest& request)
    {
        static const QRegularExpression label(QStringLiteral("\\d+\\. label=\"([^\"]+)\""));
        QStringList labels;
        const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value("messages").toArray();
        for (const QJsonValue& message : messages) {
            auto matches = label.globalMatch(message.toObject().value("content").toString());
            while (matches.hasNext())
                labels.append(matches.next().captured(1));
        }
        return labels;
    }

    // The model's answer to a request about one of the cards: each requested field's value from the card
    // whose name the request carries.
    static testsupport::HttpReply answerFrom(const QList<ContactCard>& cards, const testsupport::HttpRequest& request)
    {
        const auto card = std::find_if(cards.begin(), cards.end(), [&](const ContactCard& card) {
            return request.body.contains(card.name.toUtf8());
        });
        QJsonArray items;
        for (const QString& label : requestedLabels(request))
            items.append(testsupport::FakeAIService::item(label, card == cards.end() ? QString() : card->value(label)));
        return testsupport::FakeAIService::previewReply(items);
    }

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        if (!QFile::exists(QString::fromLatin1(Chromium::program)))
            GTEST_SKIP() << "needs Chromium";
    }
    void TearDown() override
    {
        if (app)
            app->terminate();
    }

    // The program with these Smart Sources stored, on the fake AI service and this test's bridge port.
    void startProgram(const QJsonArray& sources)
    {
        app = std::make_unique<VendrigalProcess>();
        QFile file(app->configDir() + "/com.vendrigal.Vendrigal.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"vendrigal_smart_sources", sources}}).toJson());
        file.close();
        app->environment().insert("VENDRIGAL_BRIDGE_PORT", QString::number(bridgePort));
        app->environment().insert("VENDRIGAL_SMART_PROXY_URL", ai.url().toString());
        app->environment().insert("VENDRIGAL_INTERNAL_DEBUG", "1");
        app->environment().insert("VENDRIGAL_SMART_DEV_BEARER_TOKEN", "e2e-token");
        app->start();
        ASSERT_TRUE(app->waitForLine("[PermissionManager] Operational mode restored, shortcuts reloaded"))
            << lines().toStdString();
        ASSERT_TRUE(app->waitForLine("LocalBridgeServer ready on port " + QString::number(bridgePort)));
    }

    // The sheet in a browser window, which becomes the active window; its selected cell A2 reaches the
    // program.
    void openSheet(std::chrono::milliseconds readDelay = std::chrono::milliseconds(0))
    {
        using namespace std::chrono_literals;
        browser = std::make_unique<Chromium>(sheet.url(readDelay), Chromium::Mode::window);
        ASSERT_TRUE(waitUntil([&] { return !(sheetWindow = shownWindow("Google Sheets")).isEmpty(); }, 60s))
            << browser->output().toStdString();
        xdotool({"windowactivate", "--sync", sheetWindow});
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == sheetWindow; }, 5s));
        ASSERT_TRUE(waitForContextReports("A2", 1)) << lines().toStdString();
    }

    // How often the program heard that the sheet's selected cell is `cell`.
    qsizetype contextReports(const QString& cell) const
    {
        return app->lines().count("Google Sheets context updated: cell=" + cell
                                  + ", field=Name, headers=3, confirmed=true");
    }
    bool waitForContextReports(const QString& cell, qsizetype count,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return waitUntil([&] { return contextReports(cell) >= count; }, timeout);
    }

    // Alt+V over the page: the panel opens on the Smart Sources, with the keyboard; its window.
    QString openPanel()
    {
        using namespace std::chrono_literals;
        moveMouse(windowGeometry(sheetWindow).topLeft() + QPoint(200, 300));
        // A key pressed while the browser is still busy starting may never reach the hot key; the user
        // presses it again.
        const QString handled = QStringLiteral("[AppDelegate] openPastePanel called. isOpen=false");
        const qsizetype before = app->lines().count(handled);
        for (int attempt = 0; attempt < 3 && app->lines().count(handled) == before; ++attempt) {
            key("alt+v");
            waitUntil([&] { return app->lines().count(handled) > before; }, 2s);
        }
        QString panel;
        waitUntil([&] { return !(panel = shownWindow(panelName)).isEmpty(); }, 5s);
        waitUntil([&] { return xdotool({"getwindowfocus"}) == panel; }, 2s);
        return panel;
    }

    void clickIn(const QString& window, const QPoint& offset)
    {
        click(windowGeometry(window).topLeft() + offset);
    }

    // The program's log, and what it wrote to stderr since the last look, for failure messages.
    QString lines() const
    {
        return app ? app->lines().join(QLatin1Char('\n')) + QStringLiteral("\nstderr: ") + app->standardError() : QString();
    }

    const quint16 bridgePort = freePort();
    testsupport::FakeAIService ai{testsupport::FakeHttpServer::OwnThread};
    SheetPage sheet{headers, bridgePort};
    std::unique_ptr<VendrigalProcess> app;
    std::unique_ptr<Chromium> browser;
    QString sheetWindow;
};

} // namespace e2e
