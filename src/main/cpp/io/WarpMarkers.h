// How the beats of a recording or a render map to its time: an ordered list of (beats, seconds) pairs,
// both rising strictly. A point that lies on the line through its neighbours (within 5e-5 seconds) is
// dropped as the next one arrives, so a steady tempo keeps only the first and the latest marker.
// Written into a sample file as its "QNWM" chunk. Belongs to the one thread that writes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct WarpMarker {
    double beats = 0;   // quarter notes since the start
    double seconds = 0; // since the first frame

    // True when b cannot be dropped between a and c.
    static bool isWarpMarkerRequired(WarpMarker const& a, WarpMarker const& b, WarpMarker const& c);
};

class WarpMarkers {
public:
    static constexpr double TOLERANCE_SECONDS = 5e-5;

    WarpMarkers() { mMarkers.reserve(10); }

    // Drops the pair unless both values rise; the sample rate is not used.
    void addWarpMarker(double beats, double seconds, int sampleRate = 0);
    size_t size() const { return mMarkers.size(); }
    WarpMarker const& getWarpMarker(int i) const { return mMarkers[size_t(i)]; }
    void clearAllButLast();
    void clear() { mMarkers.clear(); }

    // The "QNWM" chunk data, little-endian: version 1, count, then beats and seconds per marker.
    std::vector<unsigned char> serialise() const;

private:
    std::vector<WarpMarker> mMarkers;
};

} // namespace engine
