#include "account/SmartServiceTransport.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString token = QStringLiteral("sk-secret-1");

TEST(SmartServiceTransport, ServerTextIsOneLineWithoutTheTokenAndCapped)
{
    const struct {
        QByteArray body;
        QString text;
    } cases[] = {
        {"bad token sk-secret-1\r\n\r\ntry again", QStringLiteral("bad token [token] try again")},
        {R"({"error":"bad \u0073k-secret-1"})", QStringLiteral(R"({"error":"bad [token]"})")},
        {"caf\xc3\xa9 ok", QStringLiteral(u"café ok")},
        {"not UTF-8 \xff", QString()},
        {QByteArray(5000, 'x'), QString(4096, QLatin1Char('x')) + QChar(0x2026)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartServiceTransport::loggableBody(c.body, token), c.text) << c.body.left(40).toStdString();
}

} // namespace
