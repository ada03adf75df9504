#include "smartfill/ai/SmartAIClient.h"

#include "account/SmartServiceTransport.h"
#include "smartfill/SmartAIClientError.h"
#include "smartfill/ai/OpenAIDecodingError.h"
#include "smartfill/model/SmartFillUXError.h"

QString SmartAIClient::errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SmartAIClientError& e) {
        return e.description();
    } catch (const SmartFillUXError& e) {
        return e.description();
    } catch (const SmartServiceTransportError& e) {
        return e.description();
    } catch (const OpenAIDecodingError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}
