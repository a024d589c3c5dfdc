// Bytes of messages on a model connection, for the protocol, client and request tests: our own
// compact-binary encoding of a message, the protocol model's reading of bytes, and hexadecimal text of
// bytes in the two forms the tests compare against.
#pragma once

#include "base/core/Object.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/protocol/ProtocolModel.h"

#include <cstdio>
#include <string>
#include <vector>

namespace protocoltest {

// Lower case, no separators (as python's bytes.hex()).
inline std::string hex(std::vector<unsigned char> const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

// "00 00 00 52 ...".
inline std::string spacedHex(std::vector<unsigned char> const& bytes) {
    std::string result;
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        if (!result.empty())
            result += ' ';
        result += digits;
    }
    return result;
}

// The bytes of hex() text.
inline std::vector<unsigned char> unhex(std::string const& text) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The message as our compact-binary output writes it on a model connection.
inline std::vector<unsigned char> encode(pindra::core::ModelObject const* message,
                                         pindra::core::WriteOptions* options = pindra::core::WriteOptions::DEFAULT) {
    std::vector<unsigned char> bytes;
    message->asByteArray(bytes, options);
    return bytes;
}

// A message read from bytes as the client's response thread reads it, against the protocol model.
inline base::core::SmartPtr<pindra::core::ModelObject> decode(std::vector<unsigned char> const& bytes) {
    return pindra::protocol::ProtocolModel::getInstance()->readObject(
        bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
}

} // namespace protocoltest
