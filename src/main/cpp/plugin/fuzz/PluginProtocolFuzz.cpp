// libFuzzer target: arbitrary bytes through the two readers of plug-in host pipes, the engine's reader of
// the asynchronous pipe (with one pending request of every asynchronously answered kind and a
// notifications handler for instance 3) and the host side's request reader, each until the bytes run
// out. Every input must end in an IOException; anything else that escapes (std::bad_alloc from a count
// taken at its word, a sanitizer report, a crash) is a finding. Built and run by tools/fuzz.
#include "base/core/InputStream.h"
#include "src/main/cpp/plugin/PluginHostAsyncReplies.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class IgnoringProxyHandler : public PluginHostProxyHandler {
public:
    void sendReply(PluginHostRequest*, PluginHostReply*) override {}
    void sendVoidReply(PluginHostRequest*) override {}
    void sendErrorMessage(PluginHostRequest*, base::core::String const&) override {}
    void sendNotifications(PluginNotifications*) override {}
    void shutdown() override {}
    PluginAudioContext* createAudioContext(PluginInstance*, PluginIOState*) override { return nullptr; }
};

class IgnoringReplyHandler : public PluginHostAsyncReplyHandler {
public:
    void replyCanceled() override {}
    void handleReply(PluginHostReply*) override {}
    void handleError(base::core::String const&) override {}
};

class IgnoringNotificationsHandler : public PluginNotificationsHandler {
public:
    void handleNotifications(PluginNotifications* batch) override { batch->asString(); }
};

// Made once; each lives until the process ends.
template <typename Handler>
Handler* sink() {
    static Handler* const handler = [] {
        auto* made = new Handler;
        made->incrementRefCount();
        return made;
    }();
    return handler;
}

void readAsyncRecords(std::vector<uint8_t> const& bytes) {
    base::core::SmartPtr<PluginHostAsyncReplyTables> tables(new PluginHostAsyncReplyTables);
    base::core::SmartPtr<PluginHostRequest> const pending[] = {
        new CreatePluginInstanceRequest(3, PluginApiType::Vst3, base::core::String("a.so"), base::core::String("1"),
                                        base::core::String(), sink<IgnoringNotificationsHandler>()),
        new LoadPresetRequest(3, base::core::String("p")),
        new SavePresetRequest(3, base::core::String("p")),
        new ComputeParameterTextFromNormalizedValueRequest(3, 0, 0.5),
        new ComputeParameterNormalizedValueFromTextRequest(3, 0, base::core::String("x")),
        new ReadyToRestartProcessingRequest(3),
        new UnloadPluginRequest(3),
    };
    for (auto const& request : pending)
        tables->addPendingRequest(request.get(), sink<IgnoringReplyHandler>());
    tables->registerNotificationsHandler(3, sink<IgnoringNotificationsHandler>());
    base::core::SmartPtr<base::core::VectorInputStream> in(
        new base::core::VectorInputStream(&bytes, base::core::LITTLE));
    try {
        for (;;)
            readPluginHostAsyncRecord(in.get(), *tables);
    } catch (base::core::IOException const&) {
    }
}

void readRequests(std::vector<uint8_t> const& bytes) {
    base::core::SmartPtr<base::core::VectorInputStream> in(
        new base::core::VectorInputStream(&bytes, base::core::LITTLE));
    try {
        for (;;) {
            base::core::SmartPtr<PluginHostRequest> request =
                readPluginHostRequest(sink<IgnoringProxyHandler>(), in.get());
            request->asString();
        }
    } catch (base::core::IOException const&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<uint8_t> const bytes(data, data + size);
    readAsyncRecords(bytes);
    readRequests(bytes);
    return 0;
}
