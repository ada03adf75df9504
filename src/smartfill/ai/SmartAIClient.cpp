/*
 * Maps a failed preview to the short text shown for it, by rethrowing the stored exception,
 * catching it by type and switching on its kind. Exceptions of other types get the general failure
 * text.
 */
#include "smartfill/ai/SmartAIClient.h"

#include "smartfill/SmartAIClientError.h"
#include "smartfill/model/SmartFillUXError.h"

QString SmartAIClient::userText(const std::exception_ptr& error)
{
    const QString failed = QStringLiteral("Smart Fill Failed");
    try {
        std::rethrow_exception(error);
    } catch (const SmartAIClientError& e) {
        // Without a default case, a compiler that checks enum switches can point out a kind added
        // later; until it is handled, it reaches the last return.
        switch (e.kind()) {
        case SmartAIClientError::Kind::authRequired:
            return QStringLiteral("Smart Auth Required");
        case SmartAIClientError::Kind::subscriptionRequired:
            return QStringLiteral("Smart Subscription Required");
        case SmartAIClientError::Kind::proxyStatus:
        case SmartAIClientError::Kind::invalidHTTPResponse:
        case SmartAIClientError::Kind::missingMessageContent:
        case SmartAIClientError::Kind::invalidMessageEncoding:
            return failed;
        }
    } catch (const SmartFillUXError& e) {
        switch (e.kind()) {
        case SmartFillUXError::Kind::sheetContextRequired:
        case SmartFillUXError::Kind::selectSheetCellFirst:
            return QStringLiteral("Google Sheets is not connected");
        case SmartFillUXError::Kind::noPreviewItems:
            // The only kind that shows the exception's own description.
            return e.description();
        case SmartFillUXError::Kind::invalidPreviewItems:
            return failed;
        }
    } catch (...) {
    }
    return failed;
}
