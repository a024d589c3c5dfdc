// Dense MIDI as a busy controller sends it: channel messages of every status, half of them by running
// status, with clock and transport bytes between data bytes. For the parser's reference test and its
// benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace midi_test {

inline std::vector<uint8_t> denseMidiBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    uint8_t const realtime[] = {0xF8, 0xFA, 0xFB, 0xFC};
    std::vector<uint8_t> bytes;
    int status = -1;
    while (bytes.size() < count) {
        if (status < 0 || random() % 2 == 0) {
            status = 0x80 + static_cast<int>(random() % 0x70);
            bytes.push_back(static_cast<uint8_t>(status));
        }
        int dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
        for (int i = 0; i < dataBytes; ++i) {
            if (random() % 8 == 0)
                bytes.push_back(realtime[random() % 4]);
            bytes.push_back(static_cast<uint8_t>(random() % 0x80));
        }
    }
    bytes.resize(count);
    return bytes;
}

} // namespace midi_test
