// quenda-vamphost as a program: its command line, its crash file, WAVE and RF64 files at several rates,
// and its results beside those of the Vamp SDK's own host on the same files.
#include "analysis/test/AnalysisTestSupport.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/WaveSampleFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

using namespace analysis::test;

// Starts the vamphost executable as a separate program and judges it from outside, by its exit
// status, its captured output and the files it leaves. A test generates its audio in a temporary
// directory of its own, analyse() writes the settings there and runs the program, and times()
// turns the resulting feature lines back into seconds for expectSameTimes(). Runs within a test
// share the names config.txt and out.txt, so they must follow one another, and an output has to be
// read before the next run replaces it.
std::string const ONSETS = "library=onset-finder\nplugin=OnsetFinder\nblock_size=65536\nstep_size=65536\n"
                           "output=TRANSIENTS\n";

// The list is taken by value because the program's path is put in front of it. The temporary
// directory is also the working directory, which is where the crash file is looked for afterwards.
ProgramResult host(TemporaryDirectory const& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), QUENDA_VAMPHOST_PATH);
    return runProgram(arguments, dir.path(), ourHostEnvironment());
}

ProgramResult analyse(TemporaryDirectory const& dir, std::string const& configuration, std::string const& audio) {
    writeWholeFile(dir.file("config.txt"), configuration);
    // Removes the output of an earlier run, so that a run which writes nothing cannot pass with
    // old results. On the first call there is nothing to remove, and the result of remove() is
    // ignored.
    std::remove(dir.file("out.txt").c_str());
    return host(dir, {dir.file("config.txt"), audio, dir.file("out.txt")});
}

// The times (first field, seconds) of feature lines in our format or vamp-simple-host's.
std::vector<double> times(std::string const& text) {
    std::vector<double> result;
    for (std::string const& line : splitLines(text)) {
        // A feature line starts with the sign column of its time, a space or a minus; other text,
        // such as progress lines, is skipped. strtod then passes over the space and stops at the
        // first character outside the number, so " 1.500000000:0.25" gives 1.5.
        if (line.empty() || (line[0] != ' ' && line[0] != '-'))
            continue;
        result.push_back(std::strtod(line.c_str(), nullptr));
    }
    return result;
}

void expectSameTimes(std::vector<double> const& ours, std::vector<double> const& theirs, double tolerance) {
    // The counts must agree before the loop may index both lists. A mismatch leaves only this
    // helper, and the calling test goes on. Two empty lists pass, so callers that expect features
    // check the count as well.
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[i], tolerance) << "feature " << i;
}

void writeOurWave(std::string const& path, engine::SampleDescription d, std::vector<float> const& frames, bool rf64) {
    engine::Filename const name(path.c_str());
    engine::WaveSampleFile wave;
    // With the limit lowered to 1000 the writer produces RF64 even for a short file; no gigabytes
    // of samples are needed. The limit is set before open().
    if (rf64)
        wave.setLargestRiffFileSize(1000);
    wave.setDescription(d);
    wave.open(&name, 0, engine::SampleFile::WRITE);
    // The samples are interleaved, so the frame count is the vector's size divided by the
    // channels: 192000 floats in stereo are 96000 frames. d.channels must not be zero.
    wave.writeInterleavedSamples(frames.data(), unsigned(frames.size() / d.channels));
    wave.close();
}

TEST(VampHostProgram, AnyOtherArgumentCountPrintsTheBanner) {
    TemporaryDirectory dir;
    std::string const banner = "Quenda VAMP plug-in host\n------------------------\n\n  ****  \n ****** \n **  ** \n\n"
                               "usage:\nquenda-vamphost <config-file> <audio-file> <output-file>\n";
    // Zero, one, two and four arguments; three is the count that the program accepts.
    for (auto const& arguments : std::vector<std::vector<std::string>>{{}, {"a"}, {"a", "b"}, {"a", "b", "c", "d"}}) {
        ProgramResult const r = host(dir, arguments);
        EXPECT_EQ(r.status, 1) << arguments.size();
        EXPECT_EQ(r.out, banner) << arguments.size();
    }
}

// Failures raised as exceptions end the process through the crash handling, which names them in
// QUENDA_VAMP_HOST_CRASH.txt in the working directory.
TEST(VampHostProgram, ExceptionsEndInTheCrashFile) {
    TemporaryDirectory dir;
    std::string const wave = dir.file("click.wav");
    writeWave(wave, 48000, 1, clickSignal(48000, 0.5, {0.1}));
    struct Case {
        std::string configuration;
        std::string audio;
        char const* message;
    };
    // In order: a mandatory setting left out, a block size that is not a number, an audio path
    // that does not exist, and an audio file that exists but is no WAVE file, for which the
    // configuration file itself serves.
    Case const cases[] = {
        {"library=onset-finder\nblock_size=65536\nstep_size=65536\noutput=transients\n", wave,
         "Mandatory setting 'plugin' missing."},
        {"library=onset-finder\nplugin=OnsetFinder\nblock_size=big\nstep_size=1\noutput=transients\n", wave,
         "Invalid number: big"},
        {ONSETS, dir.file("absent.wav"), "absent.wav"},
        {ONSETS, dir.file("config.txt"), "Could not read wav File header."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        // Without this, the crash file of the previous case could satisfy the checks of the next
        // one.
        std::remove(dir.file("QUENDA_VAMP_HOST_CRASH.txt").c_str());
        writeWholeFile(dir.file("config.txt"), c.configuration);
        ProgramResult const r = host(dir, {dir.file("config.txt"), c.audio, dir.file("out.txt")});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        std::string const crash = readWholeFile(dir.file("QUENDA_VAMP_HOST_CRASH.txt"));
        EXPECT_NE(crash.find("Terminated due to exception: "), std::string::npos) << crash;
        EXPECT_NE(crash.find(c.message), std::string::npos) << crash;
        // Nothing in this loop deletes out.txt, so a file left by one case would fail the later
        // ones too.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt")));
    }
}

TEST(VampHostProgram, ReportedFailuresEndWithStatusOneAndNoOutputFile) {
    TemporaryDirectory dir;
    std::string const wave = dir.file("click.wav");
    writeWave(wave, 48000, 1, clickSignal(48000, 0.5, {0.1}));
    struct Case {
        std::string configuration;
        char const* line;
    };
    // These failures are told on standard output instead of in the crash file. The block size of
    // 4096 passes the host's own check and is turned down by the onset finder, while 0 is stopped
    // by the host with its own message.
    Case const cases[] = {
        {"", ""}, // no configuration file at all: see below
        {"library=nowhere\nplugin=OnsetFinder\nblock_size=65536\nstep_size=65536\noutput=transients\n",
         "Failed to load plug-in nowhere:OnsetFinder"},
        {"library=analysis-probe\nplugin=stereo-only\nblock_size=16\nstep_size=16\noutput=samples\n",
         "Failed to negotiate a channel-count between input data (1 channels) and plug-in (min:2, max:2)"},
        {"library=onset-finder\nplugin=OnsetFinder\nblock_size=65536\nstep_size=65536\noutput=onsets\n",
         "Output 'onsets' not found."},
        {"library=onset-finder\nplugin=OnsetFinder\nblock_size=4096\nstep_size=4096\noutput=transients\n",
         "Failed to initialize plug-in."},
        {"library=onset-finder\nplugin=OnsetFinder\nblock_size=0\nstep_size=65536\noutput=transients\n",
         "Invalid block size 0: it must be at least 1."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        ProgramResult r;
        std::string expected = c.line;
        // An empty configuration marks the case of the absent file: the host gets a path that was
        // never written, and the expected line is set here in place of the table's empty one.
        if (c.configuration.empty()) {
            r = host(dir, {dir.file("absent.txt"), wave, dir.file("out.txt")});
            expected = "Error parsing configuration file.";
        } else {
            r = analyse(dir, c.configuration, wave);
        }
        EXPECT_EQ(r.status, 1);
        std::vector<std::string> const lines = splitLines(r.out);
        // Guards back(), which must not be called on an empty vector.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), expected) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt")));
    }
}

// Clicks at known times in files of several rates (made by sox), found at those times in seconds of the
// file; high rates are analysed decimated.
TEST(VampHostProgram, OnsetsInFilesOfSeveralRates) {
    TemporaryDirectory dir;
    std::vector<double> const clicks = {0.3, 1.1, 1.9, 2.6};
    struct Case {
        unsigned rate;
        char const* analysedAt;
    };
    Case const cases[] = {{44100, "44100"}, {48000, "48000"}, {96000, "48000"}, {192000, "48000"}};
    // Filled by the 48000 case, which therefore has to come before 96000 and 192000 in the table.
    // The 44100 case runs while it is still empty and is compared with the click times alone.
    std::vector<double> at48k;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rate);
        std::string const wave = dir.file("clicks" + std::to_string(c.rate) + ".wav");
        writeWave(wave, c.rate, 1, clickSignal(c.rate, 3.0, clicks));
        ProgramResult const r = analyse(dir, ONSETS, wave);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // The rate printed is that of the file, not the decimated one: 192000.0 even though every
        // fourth frame is analysed.
        EXPECT_NE(r.out.find("Sample-rate: " + std::to_string(c.rate) + ".0\n"), std::string::npos);
        EXPECT_NE(r.out.find("Parameters:\nRaiseThreshold not set, using default.\nNoiseFloor not set, using "
                             "default.\nOutput: Transients (TRANSIENTS)\n"),
                  std::string::npos)
            << r.out;
        std::vector<double> const found = times(readWholeFile(dir.file("out.txt")));
        // Allows 4 ms against the true click times, but only 1 ms below between files that are
        // analysed at the same rate.
        expectSameTimes(found, clicks, 0.004);
        if (c.rate == 48000)
            at48k = found;
        else if (!at48k.empty())
            expectSameTimes(found, at48k, 0.001); // the decimated file gives the 48 kHz twin's onsets
    }
}

// A stereo file into the one-channel onset finder: the mean of both channels. An RF64 file written by
// the media layer reads like its WAVE twin.
TEST(VampHostProgram, StereoAndRf64FilesReadLikeTheirTwins) {
    TemporaryDirectory dir;
    std::vector<float> const mono = clickSignal(48000, 2.0, {0.4, 1.3});
    std::vector<float> stereo;
    for (float v : mono) { // left and right differ, their mean is the mono signal
        // A sample of 0.4 becomes 0.6 on the left and 0.2 on the right, with the mean 0.4 again.
        // Taking one channel or the sum would change the level.
        stereo.push_back(1.5f * v);
        stereo.push_back(0.5f * v);
    }
    engine::SampleDescription d;
    // Float samples keep the scaled values from being rounded to integer steps or clipped at full
    // scale.
    d.bitDepth = engine::SampleDescription::BIT_DEPTH_FLOAT;
    d.sampleRate = 48000;
    d.channels = 1;
    writeOurWave(dir.file("mono.wav"), d, mono, false);
    d.channels = 2;
    writeOurWave(dir.file("stereo.wav"), d, stereo, false);
    writeOurWave(dir.file("stereo.rf64"), d, stereo, true);
    // Makes sure that the third file really is RF64; otherwise the last comparison would only set
    // two WAVE files side by side.
    ASSERT_EQ(readWholeFile(dir.file("stereo.rf64")).substr(0, 4), "RF64");

    std::string results[3];
    char const* files[] = {"mono.wav", "stereo.wav", "stereo.rf64"};
    for (int i = 0; i < 3; ++i) {
        ProgramResult const r = analyse(dir, ONSETS, dir.file(files[i]));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        results[i] = readWholeFile(dir.file("out.txt"));
    }
    EXPECT_EQ(times(results[0]).size(), 2u) << results[0];
    // Compares the whole text, values and labels included, not just the times.
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[1]);
}

// A file without frames: no blocks, only the remaining features, at time zero.
TEST(VampHostProgram, AnEmptyFileGivesOnlyTheRemainingFeatures) {
    TemporaryDirectory dir;
    engine::SampleDescription d;
    d.bitDepth = engine::SampleDescription::BIT_DEPTH_16;
    d.sampleRate = 44100;
    d.channels = 2;
    writeOurWave(dir.file("empty.wav"), d, {}, false);
    ProgramResult const r =
        analyse(dir, "library=analysis-probe\nplugin=mono\nblock_size=16\nstep_size=16\noutput=samples\n",
                dir.file("empty.wav"));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The two channels are accepted by the one-channel probe, whose process() would have added a
    // line of samples for a block. Only its closing "end" feature appears.
    EXPECT_EQ(readWholeFile(dir.file("out.txt")), " 0.000000000 end\n");
    ASSERT_EQ(analyse(dir, ONSETS, dir.file("empty.wav")).status, 0);
    EXPECT_EQ(readWholeFile(dir.file("out.txt")), "");
}

// The Vamp SDK's host and ours on the same file: our onset finder in both, and an example plug-in in
// both.
TEST(VampHostProgram, AgreesWithTheSdkHost) {
    TemporaryDirectory dir;
    std::string const wave = dir.file("clicks.wav");
    writeWave(wave, 44100, 1, clickSignal(44100, 4.0, {0.2, 0.7, 1.45, 2.2, 3.6}));

    // The SDK host takes library, plug-in and output in one argument and prints its features to
    // standard output, so its times come from theirs.out and ours from the output file.
    ProgramResult const theirs = runProgram({"vamp-simple-host", "onset-finder:OnsetFinder:transients", wave},
                                            dir.path(), foreignHostEnvironment());
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    ProgramResult const ours = analyse(dir, ONSETS, wave);
    ASSERT_EQ(ours.status, 0) << ours.out << ours.err;
    std::vector<double> const onsets = times(readWholeFile(dir.file("out.txt")));
    EXPECT_EQ(onsets.size(), 5u);
    expectSameTimes(onsets, times(theirs.out), 0.001);

    // Zero crossings, block and step 1024 (as the SDK host takes them for a time-domain plug-in):
    // the very same times.
    ProgramResult const crossings =
        runProgram({"vamp-simple-host", "vamp-example-plugins:zerocrossing:zerocrossings", wave}, dir.path(),
                   foreignHostEnvironment());
    ASSERT_EQ(crossings.status, 0) << crossings.err;
    ASSERT_EQ(analyse(dir,
                      "library=vamp-example-plugins\nplugin=zerocrossing\nblock_size=1024\nstep_size=1024\n"
                      "output=zerocrossings\n",
                      wave)
                  .status,
              0);
    std::vector<double> const ourCrossings = times(readWholeFile(dir.file("out.txt")));
    // Keeps the comparison below from passing on two empty or very short lists.
    EXPECT_GT(ourCrossings.size(), 1000u);
    expectSameTimes(ourCrossings, times(crossings.out), 1e-9);
}

// The percussion onset detector: the SDK host overlaps its blocks by half, ours feeds them back to back
// (step = block), so the onsets agree within one block.
TEST(VampHostProgram, RunsThePercussionOnsetDetector) {
    TemporaryDirectory dir;
    std::string const wave = dir.file("drums.wav");
    std::vector<float> x(44100 * 3);
    // A fixed seed gives the same noise on each run. The state wraps at 32 bits; its upper 24
    // bits, divided by 2 to the 24th, lie in [0, 1), and the subtraction moves them to [-0.5,
    // 0.5).
    uint32_t state = 99;
    auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f - 0.5f;
    };
    for (float& v : x)
        v = 0.004f * noise();
    std::vector<double> const hits = {0.3, 0.8, 1.45, 2.1, 2.6};
    for (double t : hits) {
        size_t const start = size_t(t * 44100);
        // A burst lasts 3528 frames, 80 ms, and is not checked against the end of x, so a hit must
        // start at least that long before 3 s. The last one, at 2.6 s, ends near frame 118188 of
        // 132300. The envelope has fallen to about 0.005 by then, which brings the burst down to
        // the level of the background noise.
        for (size_t k = 0; k < 3528; ++k)
            x[start + k] += 0.8f * noise() * std::exp(-float(k) / 660.0f);
    }
    writeWave(wave, 44100, 1, x);
    ProgramResult const theirs = runProgram({"vamp-simple-host", "vamp-example-plugins:percussiononsets:onsets", wave},
                                            dir.path(), foreignHostEnvironment());
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    ProgramResult const ours = analyse(
        dir, "library=vamp-example-plugins\nplugin=percussiononsets\nblock_size=1024\nstep_size=1024\noutput=onsets\n",
        wave);
    ASSERT_EQ(ours.status, 0) << ours.out << ours.err;
    std::vector<double> const found = times(readWholeFile(dir.file("out.txt")));
    EXPECT_EQ(found.size(), hits.size());
    // One block is 1024 / 44100 s, about 23 ms.
    expectSameTimes(found, times(theirs.out), 1024.0 / 44100.0);
}

} // namespace
