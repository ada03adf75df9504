// Feeds arbitrary bytes to the local bridge as a connection would receive them: the request parser,
// the routing and limits, and both sheet context decodings.
//   mkdir -p /tmp/bridge-corpus && build-fuzz/fuzz/fuzz_bridge_request -max_total_time=60 \
//       -dict=fuzz/bridge.dict /tmp/bridge-corpus fuzz/corpus/bridge_request
#include "platform/runtime/Log.h"
#include "platform/Platform.h"
#include "platform/runtime/SystemClock.h"
#include "smartfill/bridge/BridgeRequestHandler.h"

#include <cstddef>
#include <cstdint>

namespace {

const BridgeRequestHandler& bridge()
{
    static const BridgeRequestHandler* handler = [] {
        platform::Platform platform;
        platform.clock = std::make_shared<platform::SystemClock>();
        platform::Platform::install(platform);
        platform::Log::setSink([](const QString&) {});
        return new BridgeRequestHandler(48231, 64 * 1024, {}, [](const GoogleSheetsContext&) {},
                                        std::chrono::seconds(10));
    }();
    return *handler;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const BridgeRequestHandler& handler = bridge();
    // As the pieces of one connection arrive: the first half, then the rest.
    BridgeRequestHandler::Request request{bytes.left(bytes.size() / 2)};
    auto answer = handler.respond(request);
    if (!answer) {
        request.received.append(bytes.mid(bytes.size() / 2));
        answer = handler.respond(request);
    }
    if (answer && !answer->response.startsWith("HTTP/1.1 "))
        __builtin_trap();
    // The body decodings on their own, so the fuzzer need not find a valid head first.
    try {
        (void)BridgeRequestHandler::decodeGoogleSheetsContext(bytes);
    } catch (const GoogleSheetsContextDecodingError&) {
    }
    return 0;
}
