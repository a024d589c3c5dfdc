// The warp markers of a rendered file: the thinning as markers arrive, and the "QNWM" chunk after the
// samples, byte for byte, counted by the final header; a single marker writes no chunk.
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "stretch/test/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace rendertest;
using Bytes = std::vector<unsigned char>;

Bytes writtenFile(std::string const& path, std::vector<std::pair<double, double>> const& markers) {
    engine::WaveSampleFile file;
    engine::SampleDescription description;
    description.bitDepth = engine::SampleDescription::BIT_DEPTH_16;
    description.channels = 1;
    description.sampleRate = 48000;
    file.setDescription(description);
    engine::Filename const name(String(path.c_str()));
    file.open(&name, 0, engine::SampleFile::WRITE);
    float const samples[3] = {0.0f, 0.5f, -0.5f};
    file.writeInterleavedSamples(samples, 3);
    for (auto const& [beats, seconds] : markers)
        file.addWarpMarker(beats, seconds);
    file.close();
    return fileBytes(path);
}

TEST(WarpMarkerChunkTest, MarkersOnALineCollapseAndOnlyRisingOnesAreKept) {
    engine::WarpMarkers markers;
    for (auto const& [beats, seconds] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0.5}, {2, 1.0}})
        markers.addWarpMarker(beats, seconds);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers.getWarpMarker(1).beats, 2.0);
    markers.addWarpMarker(2, 1.0);
    markers.addWarpMarker(3, 0.9);
    EXPECT_EQ(markers.size(), 2u);
    // Off the line by more than 5e-5 s: the middle one stays.
    markers.addWarpMarker(3, 1.5 + 1e-4);
    EXPECT_EQ(markers.size(), 3u);
}

TEST(WarpMarkerChunkTest, TwoMarkersFollowTheSamplesAsAFortyByteChunkThatTheHeaderCounts) {
    TemporaryDirectory directory;
    Bytes const file = writtenFile(directory.file("two.wav"), {{0, 0}, {4, 2}});
    // 80 header bytes, 6 sample bytes, then the chunk.
    ASSERT_EQ(file.size(), 80u + 6 + 8 + 40);
    Bytes expected = {'Q', 'N', 'W', 'M', 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    for (double value : {0.0, 0.0, 4.0, 2.0}) {
        unsigned char bytes[8];
        std::memcpy(bytes, &value, 8);
        expected.insert(expected.end(), bytes, bytes + 8);
    }
    EXPECT_EQ(Bytes(file.begin() + 86, file.end()), expected);
    uint32_t riffSize;
    std::memcpy(&riffSize, file.data() + 4, 4);
    EXPECT_EQ(riffSize, file.size() - 8);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(run("soxi -s '" + directory.file("two.wav") + "'"), "3");
}

TEST(WarpMarkerChunkTest, OneMarkerAloneWritesNoChunk) {
    TemporaryDirectory directory;
    Bytes const file = writtenFile(directory.file("one.wav"), {{0, 0}});
    EXPECT_EQ(file.size(), 80u + 6);
    EXPECT_TRUE(chunkData(file, "QNWM").empty());
}

} // namespace
