/*
 * Collects a whole file in memory by reading blocks of at most 4096 bytes until a read yields
 * none.
 */
#include "src/main/cpp/plugin/PresetFileBytes.h"

#include "base/core/FileStreams.h"
#include "base/core/TextEncoding.h"

std::vector<uint8_t> readPresetFileBytes(base::core::String const& path) {
    base::core::SmartPtr<base::core::FileInputStream> in =
        base::core::FileInputStream::create(path, base::core::TextEncoding::getLatin1());
    std::vector<uint8_t> bytes;
    uint8_t block[4096];
    for (;;) {
        size_t const n = in->readBytes(block, sizeof block);
        if (n == 0)
            break;
        // Only the first n bytes are fresh; after a short read the rest is left over.
        bytes.insert(bytes.end(), block, block + n);
    }
    in->close();
    return bytes;
}
