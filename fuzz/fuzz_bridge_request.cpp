// Feeds arbitrary bytes to the local bridge as a connection would receive them: the request parser,
// the routing and limits, and both sheet context decodings.
//   build-fuzz/fuzz/fuzz_bridge_request -max_total_time=60 -dict=fuzz/bridge.dict fuzz/corpus/bridge_request
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/SystemClock.h"
#include "smartfill/LocalBridgeServer.h"

#include <cstddef>
#include <cstdint>

namespace {

LocalBridgeServer& bridge()
{
    static LocalBridgeServer* server = [] {
        platform::Platform platform;
        platform.clock = std::make_shared<platform::SystemClock>();
        platform::Platform::install(platform);
        platform::Log::setSink([](const QString&) {});
        LocalBridgeServer::Options options;
        options.maxRequestBytes = 64 * 1024;
        options.deliver = [](const GoogleSheetsContext&) {};
        return new LocalBridgeServer(options);
    }();
    return *server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    LocalBridgeServer& server = bridge();
    // As the pieces of one connection arrive: the first half, then everything.
    (void)server.respond(bytes.left(bytes.size() / 2));
    const auto answer = server.respond(bytes);
    if (answer && !answer->startsWith("HTTP/1.1 "))
        __builtin_trap();
    // The body decodings on their own, so the fuzzer need not find a valid head first.
    try {
        (void)LocalBridgeServer::decodeGoogleSheetsContext(bytes);
    } catch (const GoogleSheetsContextDecodingError&) {
    }
    return 0;
}
