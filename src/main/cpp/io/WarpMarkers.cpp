/*
 * Collects beat and time pairs and thins them as they arrive: a new marker decides whether the one
 * before it is still needed, measured against the marker before that. Pairs that do not rise are
 * turned away first, so the slope's divisor is never zero while adding. The list is then laid out
 * as bytes for the file.
 */
#include "src/main/cpp/io/WarpMarkers.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// |(b - a) - (c - a) * slope| in seconds, with the slope taken over the beats.
double distanceFromLine(WarpMarker const& a, WarpMarker const& b, WarpMarker const& c) {
    // For a (0, 0), b (1, 0.5) and c (2, 1.0) the line gives 0.5 at b, so the distance is 0; b at
    // 0.6 seconds would be 0.1 off and required.
    return std::fabs((b.seconds - a.seconds) - (c.seconds - a.seconds) * (b.beats - a.beats) / (c.beats - a.beats));
}

void putLittleEndian(std::vector<unsigned char>& out, void const* value, size_t bytes) {
    // The machine is little-endian.
    auto const* p = static_cast<unsigned char const*>(value);
    out.insert(out.end(), p, p + bytes);
}

} // namespace

bool WarpMarker::isWarpMarkerRequired(WarpMarker const& a, WarpMarker const& b, WarpMarker const& c) {
    if (b.beats == a.beats || b.beats == c.beats)
        return true;
    return distanceFromLine(a, b, c) > WarpMarkers::TOLERANCE_SECONDS;
}

void WarpMarkers::addWarpMarker(double beats, double seconds, int /*sampleRate*/) {
    if (!mMarkers.empty()) {
        WarpMarker const& last = mMarkers.back();
        // Written as negations so that a NaN, which compares false, is dropped too.
        if (!(beats > last.beats) || !(seconds > last.seconds))
            return;
    }
    WarpMarker const added{beats, seconds};
    if (mMarkers.size() >= 2) {
        WarpMarker const& previous = mMarkers[mMarkers.size() - 2];
        if (distanceFromLine(previous, mMarkers.back(), added) <= TOLERANCE_SECONDS)
            mMarkers.pop_back();
    }
    mMarkers.push_back(added);
}

void WarpMarkers::clearAllButLast() {
    // The marker that stays is still the floor above which later pairs must rise.
    if (mMarkers.size() > 1)
        mMarkers.erase(mMarkers.begin(), mMarkers.end() - 1);
}

std::vector<unsigned char> WarpMarkers::serialise() const {
    std::vector<unsigned char> out;
    // Two markers take 8 + 16 * 2 = 40 bytes.
    out.reserve(8 + 16 * mMarkers.size());
    int32_t const version = 1;
    int32_t const count = int32_t(mMarkers.size());
    putLittleEndian(out, &version, 4);
    putLittleEndian(out, &count, 4);
    for (WarpMarker const& marker : mMarkers) {
        putLittleEndian(out, &marker.beats, 8);
        putLittleEndian(out, &marker.seconds, 8);
    }
    return out;
}

} // namespace engine
