// Byte vectors for the plug-in host protocol tests: written out as hex in the tests (blanks ignored) and
// compared with what our writers produce on a little-endian stream, as on the pipes.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plugin_protocol_test {

using Bytes = std::vector<uint8_t>;

inline Bytes hex(std::string const& text) {
    Bytes bytes;
    std::string digits;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string hexOf(Bytes const& bytes) {
    static char const digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// What `write` puts on a little-endian stream, as upper-case hex.
inline std::string written(std::function<void(base::core::OutputStream*)> const& write) {
    Bytes bytes;
    base::core::SmartPtr<base::core::VectorOutputStream> out(
        new base::core::VectorOutputStream(&bytes, base::core::LITTLE));
    write(out.get());
    return hexOf(bytes);
}

// The same hex without blanks, for comparing with written().
inline std::string norm(std::string const& text) {
    return hexOf(hex(text));
}

// A little-endian stream over bytes that the caller keeps alive.
inline base::core::SmartPtr<base::core::VectorInputStream> reading(Bytes const& bytes) {
    return base::core::SmartPtr<base::core::VectorInputStream>(
        new base::core::VectorInputStream(&bytes, base::core::LITTLE));
}

// A host-side reply sink that sends nothing.
class SilentProxyHandler : public PluginHostProxyHandler {
public:
    void sendReply(PluginHostRequest*, PluginHostReply*) override {}
    void sendVoidReply(PluginHostRequest*) override {}
    void sendErrorMessage(PluginHostRequest*, base::core::String const&) override {}
    void sendNotifications(PluginNotifications*) override {}
    void shutdown() override {}
    PluginAudioContext* createAudioContext(PluginInstance*, PluginIOState*) override { return nullptr; }
};

} // namespace plugin_protocol_test
