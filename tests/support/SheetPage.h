#pragma once

// A loopback page that plays the spreadsheet for end-to-end tests, served by its own server: a grid under
// a header row whose selected cell moves with the arrow keys or a click, and takes pastes as a sheet does
// (tab-separated values across, lines down). Each paste (with the clipboard text it received) and each
// arrow key is reported back to the server; each new selection is passed on to the program's bridge
// from the server, without an Origin, as a local program reports the sheet's context.

#include "support/E2EHarness.h"
#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <ostream>

namespace e2e {

// One thing the page received, in the order it happened.
struct SheetEvent {
    enum class Kind { paste, key };
    Kind kind = Kind::paste;
    QString cell; // the selected cell when it happened (after the move, for a key)
    QString text; // a paste: the clipboard's text as the page read it; a key: its name ("ArrowDown")

    static SheetEvent paste(QString cell, QString text) { return {Kind::paste, std::move(cell), std::move(text)}; }
    static SheetEvent key(QString cell, QString name) { return {Kind::key, std::move(cell), std::move(name)}; }
    bool operator==(const SheetEvent&) const = default;
    friend void PrintTo(const SheetEvent& event, std::ostream* out)
    {
        *out << (event.kind == Kind::paste ? "paste" : "key") << " at " << event.cell.toStdString() << ": \""
             << QString(event.text).replace('\t', QStringLiteral("\\t")).replace('\n', QStringLiteral("\\n")).toStdString()
             << '"';
    }
};

class SheetPage {
public:
    static constexpr const char* title = "Budget - Google Sheets";

    SheetPage(QStringList headers, quint16 bridgePort)
        : headers_(std::move(headers))
        , bridgePort_(bridgePort)
    {
        server_.setReply("GET", "/sheet", testsupport::HttpReply::html(html()));
        server_.setReply("POST", "/event", testsupport::HttpReply::withStatus(204));
        server_.setResponder("POST", "/selection", [this](const testsupport::HttpRequest& request) {
            relaySelection(request.body);
            return testsupport::HttpReply::withStatus(204);
        });
    }

    // The page's address; `readDelay` holds the page's main thread that long when Ctrl+V goes down, so
    // the clipboard is read that much later.
    QString url(std::chrono::milliseconds readDelay = std::chrono::milliseconds(0)) const
    {
        return server_.url(QStringLiteral("/sheet?late=") + QString::number(readDelay.count())).toString();
    }

    // Everything the page reported so far, in the order it happened there.
    QList<SheetEvent> events() const
    {
        QList<std::pair<int, SheetEvent>> numbered;
        for (const testsupport::HttpRequest& request : server_.requests()) {
            if (request.path() != "/event")
                continue;
            const QJsonObject event = QJsonDocument::fromJson(request.body).object();
            const auto kind = event.value("kind").toString() == "paste" ? SheetEvent::Kind::paste : SheetEvent::Kind::key;
            numbered.append({event.value("seq").toInt(),
                             SheetEvent{kind, event.value("cell").toString(), event.value("text").toString()}});
        }
        std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<SheetEvent> events;
        for (const auto& [seq, event] : numbered)
            events.append(event);
        return events;
    }
    // Waits until the page has reported `count` events; false when time ran out.
    bool waitForEvents(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        return waitUntil([&] { return events().size() >= count; }, timeout);
    }
    // How many selections the page passed on to the bridge.
    int selectionsReported() const { return server_.requestCount("/selection"); }

private:
    // The page reports the selection to its own server (a page's post to the bridge would carry an
    // Origin); the server passes it on.
    void relaySelection(const QByteArray& body) const
    {
        sendRaw(bridgePort_, "POST /google-sheets/live-selection HTTP/1.1\r\nHost: 127.0.0.1:"
                                 + QByteArray::number(bridgePort_) + "\r\nContent-Type: application/json\r\nContent-Length: "
                                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QByteArray html() const
    {
        const QByteArray headers = QJsonDocument(QJsonArray::fromStringList(headers_)).toJson(QJsonDocument::Compact);
        return R"(<!doctype html><html><head><title>)" + QByteArray(title) + R"(</title>
<style>body { font: 14px sans-serif } td, th { border: 1px solid #999; padding: 6px; min-width: 120px; height: 18px }
table { border-collapse: collapse } td.selected { outline: 2px solid #1a73e8 }
#input { position: absolute; left: -1000px }</style></head>
<body><table id="grid"></table><textarea id="input"></textarea><script>
const headers = )" + headers + R"(;
const rowCount = 4;
const late = Number(new URLSearchParams(location.search).get("late") || 0);
const grid = document.getElementById("grid");
const input = document.getElementById("input");
let row = 2, column = 1, seq = 0;
const name = (r, c) => String.fromCharCode(64 + c) + r;
const cell = (r, c) => document.getElementById(name(r, c));
const post = (path, body) => fetch(path, {method: "POST", body: JSON.stringify(body)});
const report = (kind, text) => post("/event", {seq: ++seq, kind, cell: name(row, column), text});

grid.insertRow().innerHTML = headers.map(h => "<th>" + h + "</th>").join("");
for (let r = 2; r < 2 + rowCount; ++r)
  grid.insertRow().innerHTML = headers.map((h, c) => '<td id="' + name(r, c + 1) + '"></td>').join("");

function select(r, c) {
  cell(row, column).classList.remove("selected");
  row = Math.min(Math.max(r, 2), 1 + rowCount);
  column = Math.min(Math.max(c, 1), headers.length);
  cell(row, column).classList.add("selected");
  post("/selection", {app: "Google Sheets", url: location.href, activeCell: name(row, column), activeRow: row,
                      activeColumn: column, fieldName: headers[column - 1], neighboringHeaders: headers,
                      hasConfirmedTableContext: true});
}

const moves = {ArrowDown: [1, 0], ArrowUp: [-1, 0], ArrowRight: [0, 1], ArrowLeft: [0, -1]};
input.addEventListener("keydown", event => {
  if (event.ctrlKey && event.key.toLowerCase() === "v" && late > 0) {
    const until = performance.now() + late;
    while (performance.now() < until) {}
  }
  const move = moves[event.key];
  if (!move) return;
  event.preventDefault();
  select(row + move[0], column + move[1]);
  report("key", event.key);
});
input.addEventListener("paste", event => {
  event.preventDefault();
  const text = event.clipboardData.getData("text/plain");
  text.split("\n").forEach((line, down) => line.split("\t").forEach((value, across) => {
    const target = cell(row + down, column + across);
    if (target) target.textContent = value;
  }));
  report("paste", text);
});
grid.addEventListener("mousedown", event => {
  const target = event.target.closest("td");
  if (!target) return;
  event.preventDefault();
  select(target.parentElement.rowIndex + 1, target.cellIndex + 1);
  input.focus();
});
select(2, 1);
input.focus();
</script></body></html>)";
    }

    QStringList headers_;
    quint16 bridgePort_;
    testsupport::FakeHttpServer server_{testsupport::FakeHttpServer::OwnThread};
};

} // namespace e2e
