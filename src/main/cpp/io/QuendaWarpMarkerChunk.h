// The "QNWM" chunk: the warp markers of a recording or a render, serialised once when it is made
// (version 1, the count, then beats and seconds of each marker as little-endian float64).
#pragma once

#include "src/main/cpp/io/RiffFile.h"
#include "src/main/cpp/io/SampleFileMetaChunk.h"
#include "src/main/cpp/io/WarpMarkers.h"

#include <cstring>
#include <vector>

namespace engine {

class QuendaWarpMarkerChunk : public SampleFileMetaChunk {
public:
    explicit QuendaWarpMarkerChunk(WarpMarkers& markers)
        : SampleFileMetaChunk(riffId("QNWM")), mData(markers.serialise()) {}

    uint64_t getSize() const override { return mData.size(); }
    void getData(void* dst) const override { std::memcpy(dst, mData.data(), mData.size()); }

private:
    std::vector<unsigned char> mData;
};

} // namespace engine
