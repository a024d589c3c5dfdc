// What the ALSA tests share. ScriptedAlsa plays the cards of a machine that has none: the enumeration is
// a table, and every "hw:" name opens a real libasound PCM instead (the null PCM, or a file PCM of a
// configuration given as text, which writes the playback stream to a file and reads the capture stream
// from one). Capabilities, states and results can be overridden per direction; everything else goes to
// libasound. A small engine drives a root node that runs a test's function for every chunk.
//
// A file PCM writes to disk whatever the device moves through it, and neither it nor the null PCM below
// it waits for a clock: a loop that is not stopped would fill the disk. So a file PCM has a frame budget
// per direction; once it is spent, transfers, position updates and recoveries of that configuration fail
// and the device thread ends. Tests keep far below it and check budgetSpent.
#pragma once

#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "src/main/model-cpp/preferences/test/AudioHostApiTestSupport.h"
#include "src/main/model-cpp/preferences/test/DummyDeviceTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/alsa/AlsaIoDevice.h"
#include "src/main/model-cpp/preferences/alsa/AlsaLibrary.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace alsatest {

struct FakePcmDevice {
    int device;
    std::string name;
    int infoError = 0;
};

struct FakeCard {
    int number;
    std::string name;
    std::string driver;
    std::string components;
    std::vector<FakePcmDevice> pcms;
    int openError = 0;
    int infoError = 0;
};

// What one direction of the played device accepts and does, beyond what the real PCM does.
struct ScriptedSide {
    int openError = 0;
    int busyOpens = 0; // opens that answer -EBUSY before one succeeds
    std::optional<unsigned int> channelsMax;
    std::optional<snd_pcm_uframes_t> periodMin;
    std::optional<snd_pcm_uframes_t> periodMax;
    std::function<bool(snd_pcm_uframes_t)> acceptsPeriod;
    std::vector<unsigned int> refusedRates;
    std::vector<snd_pcm_access_t> refusedAccesses;
    std::vector<snd_pcm_format_t> refusedFormats;
    std::optional<snd_pcm_uframes_t> periodReadBack;
    // Replaces the direction of the periods request (the null PCM answers direction 1 with 513 frames).
    std::optional<int> periodsDirection;
    int tstampModeResult = 0;
    // The loop: a state the stream reports and the result of every recovery.
    std::optional<snd_pcm_state_t> forcedState;
    std::optional<int> recoverResult;
    // Sleeps before every commit, read and write: the null and file PCMs never wait for a clock.
    std::chrono::microseconds pace{0};
};

class ScriptedAlsa : public mvr::preferences::AlsaLibrary {
public:
    std::vector<FakeCard> cards;
    // Without a configuration every "hw:" name opens the null PCM; with one, it opens the PCM named
    // capturePcm or playbackPcm of that configuration.
    std::string configuration;
    std::string capturePcm = "capture";
    std::string playbackPcm = "playback";
    ScriptedSide capture;
    ScriptedSide playback;

    // Records.
    std::vector<std::string> controlsOpened;
    int controlsClosed = 0;
    std::vector<snd_pcm_stream_t> infoStreams;
    std::vector<std::string> pcmsOpened;
    std::vector<int> openModes;
    std::atomic<int> pcmsOpen{0};
    std::vector<unsigned int> ratesSet[2];
    std::atomic<int> drops{0};
    // Frames a direction of a file PCM may move (1 MiB of 16-bit stereo); whether one ran out.
    snd_pcm_uframes_t fileFrameBudget = snd_pcm_uframes_t(1) << 18;
    std::atomic<bool> budgetSpent{false};

    ~ScriptedAlsa() override {
        if (mConfig)
            snd_config_delete(mConfig);
    }

    int cardNext(int* card) override {
        auto next = std::find_if(cards.begin(), cards.end(), [&](FakeCard const& c) { return c.number > *card; });
        *card = next == cards.end() ? -1 : next->number;
        return 0;
    }
    int ctlOpen(snd_ctl_t** ctl, char const* name, int) override {
        controlsOpened.push_back(name);
        for (FakeCard& card : cards) {
            if (name == "hw:" + std::to_string(card.number)) {
                if (card.openError)
                    return card.openError;
                *ctl = reinterpret_cast<snd_ctl_t*>(&card);
                return 0;
            }
        }
        return -ENODEV;
    }
    int ctlCardInfo(snd_ctl_t* ctl, CardInfo* info) override {
        FakeCard const& card = *reinterpret_cast<FakeCard*>(ctl);
        if (card.infoError)
            return card.infoError;
        *info = {card.name, card.driver, card.components};
        return 0;
    }
    int ctlPcmNextDevice(snd_ctl_t* ctl, int* device) override {
        FakeCard const& card = *reinterpret_cast<FakeCard*>(ctl);
        auto next = std::find_if(card.pcms.begin(), card.pcms.end(),
                                 [&](FakePcmDevice const& p) { return p.device > *device; });
        *device = next == card.pcms.end() ? -1 : next->device;
        return 0;
    }
    int ctlPcmInfo(snd_ctl_t* ctl, int device, int, snd_pcm_stream_t stream, std::string* name) override {
        infoStreams.push_back(stream);
        FakeCard const& card = *reinterpret_cast<FakeCard*>(ctl);
        for (FakePcmDevice const& pcm : card.pcms) {
            if (pcm.device == device) {
                if (pcm.infoError)
                    return pcm.infoError;
                *name = pcm.name;
                return 0;
            }
        }
        return -ENOENT;
    }
    int ctlClose(snd_ctl_t*) override {
        ++controlsClosed;
        return 0;
    }

    int pcmOpen(snd_pcm_t** pcm, char const* name, snd_pcm_stream_t stream, int mode) override {
        pcmsOpened.push_back(name);
        openModes.push_back(mode);
        ScriptedSide& s = side(stream);
        if (s.openError)
            return s.openError;
        if (s.busyOpens > 0) {
            --s.busyOpens;
            return -EBUSY;
        }
        int result;
        if (configuration.empty()) {
            result = snd_pcm_open(pcm, "null", stream, 0);
        } else {
            loadConfiguration();
            result = snd_pcm_open_lconf(pcm, (stream == SND_PCM_STREAM_CAPTURE ? capturePcm : playbackPcm).c_str(),
                                        stream, 0, mConfig);
        }
        if (result >= 0)
            ++pcmsOpen;
        return result;
    }
    int pcmClose(snd_pcm_t* pcm) override {
        --pcmsOpen;
        return snd_pcm_close(pcm);
    }
    int hwParamsAny(snd_pcm_t* pcm, snd_pcm_hw_params_t* params) override {
        mDirections[params] = snd_pcm_stream(pcm);
        return snd_pcm_hw_params_any(pcm, params);
    }
    int hwParamsGetChannelsMax(snd_pcm_hw_params_t const* params, unsigned int* channels) override {
        if (auto const& value = side(params).channelsMax) {
            *channels = *value;
            return 0;
        }
        return AlsaLibrary::hwParamsGetChannelsMax(params, channels);
    }
    int hwParamsGetPeriodSizeMin(snd_pcm_hw_params_t const* params, snd_pcm_uframes_t* frames, int* dir) override {
        if (auto const& value = side(params).periodMin) {
            *frames = *value;
            return 0;
        }
        return AlsaLibrary::hwParamsGetPeriodSizeMin(params, frames, dir);
    }
    int hwParamsGetPeriodSizeMax(snd_pcm_hw_params_t const* params, snd_pcm_uframes_t* frames, int* dir) override {
        if (auto const& value = side(params).periodMax) {
            *frames = *value;
            return 0;
        }
        return AlsaLibrary::hwParamsGetPeriodSizeMax(params, frames, dir);
    }
    int hwParamsTestRate(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int rate, int dir) override {
        if (refuses(side(pcm).refusedRates, rate))
            return -EINVAL;
        return AlsaLibrary::hwParamsTestRate(pcm, params, rate, dir);
    }
    int hwParamsTestPeriodSize(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t frames,
                               int dir) override {
        if (auto const& accepts = side(pcm).acceptsPeriod)
            return accepts(frames) ? 0 : -EINVAL;
        return AlsaLibrary::hwParamsTestPeriodSize(pcm, params, frames, dir);
    }
    int hwParamsSetRate(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int rate, int dir) override {
        ratesSet[snd_pcm_stream(pcm)].push_back(rate);
        if (refuses(side(pcm).refusedRates, rate))
            return -EINVAL;
        return AlsaLibrary::hwParamsSetRate(pcm, params, rate, dir);
    }
    int hwParamsTestAccess(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_access_t access) override {
        if (refuses(side(pcm).refusedAccesses, access))
            return -EINVAL;
        return AlsaLibrary::hwParamsTestAccess(pcm, params, access);
    }
    int hwParamsTestFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format) override {
        if (refuses(side(pcm).refusedFormats, format))
            return -EINVAL;
        return AlsaLibrary::hwParamsTestFormat(pcm, params, format);
    }
    int hwParamsSetPeriodSizeNear(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames,
                                  int* dir) override {
        requestedPeriod[snd_pcm_stream(pcm)] = *frames;
        return AlsaLibrary::hwParamsSetPeriodSizeNear(pcm, params, frames, dir);
    }
    int hwParamsSetPeriodsNear(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int* periods,
                               int* dir) override {
        if (auto const& value = side(pcm).periodsDirection)
            *dir = *value;
        return AlsaLibrary::hwParamsSetPeriodsNear(pcm, params, periods, dir);
    }
    int hwParamsSetBufferSizeNear(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames) override {
        requestedBuffer[snd_pcm_stream(pcm)] = *frames;
        return AlsaLibrary::hwParamsSetBufferSizeNear(pcm, params, frames);
    }
    int getParams(snd_pcm_t* pcm, snd_pcm_uframes_t* bufferSize, snd_pcm_uframes_t* periodSize) override {
        int const result = AlsaLibrary::getParams(pcm, bufferSize, periodSize);
        if (auto const& value = side(pcm).periodReadBack)
            *periodSize = *value;
        return result;
    }
    void dumpHwParams(snd_pcm_hw_params_t*) override {}
    void dumpSwParams(snd_pcm_sw_params_t*) override {}
    int swParamsSetTstampMode(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_tstamp_t mode) override {
        if (int const result = side(pcm).tstampModeResult)
            return result;
        return AlsaLibrary::swParamsSetTstampMode(pcm, params, mode);
    }
    snd_pcm_state_t state(snd_pcm_t* pcm) override {
        if (auto const& value = side(pcm).forcedState)
            return *value;
        return AlsaLibrary::state(pcm);
    }
    int recover(snd_pcm_t* pcm, int error, int silent) override {
        if (budgetSpent)
            return -EIO;
        if (auto const& value = side(pcm).recoverResult)
            return *value;
        return AlsaLibrary::recover(pcm, error, silent);
    }
    snd_pcm_sframes_t availUpdate(snd_pcm_t* pcm) override {
        if (budgetSpent)
            return -EIO;
        return AlsaLibrary::availUpdate(pcm);
    }
    int wait(snd_pcm_t* pcm, int timeoutMilliseconds) override {
        if (budgetSpent)
            return -EIO;
        return AlsaLibrary::wait(pcm, timeoutMilliseconds);
    }
    snd_pcm_sframes_t mmapCommit(snd_pcm_t* pcm, snd_pcm_uframes_t offset, snd_pcm_uframes_t frames) override {
        if (!spend(pcm, frames))
            return -EIO;
        return AlsaLibrary::mmapCommit(pcm, offset, frames);
    }
    snd_pcm_sframes_t readInterleaved(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t frames) override {
        if (!spend(pcm, frames))
            return -EIO;
        return AlsaLibrary::readInterleaved(pcm, buffer, frames);
    }
    snd_pcm_sframes_t readNonInterleaved(snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t frames) override {
        if (!spend(pcm, frames))
            return -EIO;
        return AlsaLibrary::readNonInterleaved(pcm, buffers, frames);
    }
    snd_pcm_sframes_t writeInterleaved(snd_pcm_t* pcm, void const* buffer, snd_pcm_uframes_t frames) override {
        if (!spend(pcm, frames))
            return -EIO;
        return AlsaLibrary::writeInterleaved(pcm, buffer, frames);
    }
    snd_pcm_sframes_t writeNonInterleaved(snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t frames) override {
        if (!spend(pcm, frames))
            return -EIO;
        return AlsaLibrary::writeNonInterleaved(pcm, buffers, frames);
    }
    int drop(snd_pcm_t* pcm) override {
        ++drops;
        return AlsaLibrary::drop(pcm);
    }

    snd_pcm_uframes_t requestedPeriod[2] = {0, 0};
    snd_pcm_uframes_t requestedBuffer[2] = {0, 0};

private:
    template <typename T>
    static bool refuses(std::vector<T> const& refused, T value) {
        return std::find(refused.begin(), refused.end(), value) != refused.end();
    }
    // Paces a transfer and charges it to the direction's budget (file PCMs only); false when spent.
    bool spend(snd_pcm_t* pcm, snd_pcm_uframes_t frames) {
        if (side(pcm).pace.count() > 0)
            std::this_thread::sleep_for(side(pcm).pace);
        if (configuration.empty())
            return true;
        snd_pcm_uframes_t& moved = mMoved[snd_pcm_stream(pcm)];
        if (budgetSpent || moved + frames > fileFrameBudget) {
            budgetSpent = true;
            return false;
        }
        moved += frames;
        return true;
    }
    ScriptedSide& side(snd_pcm_stream_t stream) { return stream == SND_PCM_STREAM_CAPTURE ? capture : playback; }
    ScriptedSide& side(snd_pcm_t* pcm) { return side(snd_pcm_stream(pcm)); }
    ScriptedSide& side(snd_pcm_hw_params_t const* params) {
        auto found = mDirections.find(params);
        return side(found == mDirections.end() ? SND_PCM_STREAM_PLAYBACK : found->second);
    }
    void loadConfiguration() {
        if (mConfig)
            return;
        snd_config_top(&mConfig);
        snd_input_t* input = nullptr;
        snd_input_buffer_open(&input, configuration.c_str(), ssize_t(configuration.size()));
        snd_config_load(mConfig, input);
        snd_input_close(input);
    }

    snd_config_t* mConfig = nullptr;
    // Device thread only.
    snd_pcm_uframes_t mMoved[2] = {0, 0};
    std::map<snd_pcm_hw_params_t const*, snd_pcm_stream_t> mDirections;
};

// One card "Test Card" with one PCM "Test PCM" at hw:0,0.
inline base::core::SmartPtr<ScriptedAlsa> oneCard() {
    base::core::SmartPtr<ScriptedAlsa> alsa(new ScriptedAlsa);
    alsa->cards.push_back({0, "Test Card", "snd_test", "HDA:1234", {{0, "Test PCM"}}});
    return alsa;
}
inline char const* const ONE_CARD_IDENTIFIER = "Test Card;Test PCM;HDA:1234;snd_test;0;0";

// A model device of the given endpoint with its rate, block size and channel counts.
inline base::core::SmartPtr<mvr::preferences::AudioIoDevice> modelDevice(std::string const& identifier, double rate,
                                                                         int32_t blockSize, int32_t inputs,
                                                                         int32_t outputs) {
    using namespace mvr::preferences;
    modeltest::registeredModel();
    base::core::SmartPtr<AudioIoDevice> device =
        hostapitest::allocated<AudioIoDevice>(AudioIoDeviceClass::getInstance());
    AudioIoDeviceClass::getInstance()->getIdentifierAttributeDefinition()->doSetValue(
        device.get(), base::core::String(identifier));
    device->doSetSelectedSampleRate(rate);
    device->doSetSelectedBlockSize(blockSize);
    device->doSetInputCount(inputs);
    device->doSetOutputCount(outputs);
    return device;
}

// Counts the reports of a dead audio thread instead of telling an engine configuration.
class ObservedAlsaIoDevice : public mvr::preferences::AlsaIoDevice {
public:
    using AlsaIoDevice::AlsaIoDevice;
    std::atomic<int> deaths{0};

protected:
    void reportAudioThreadDied() override { ++deaths; }
};

// Runs onChunk (device thread) for every chunk the engine processes.
class ChunkRoot : public engine::EngineNode {
public:
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &ChunkRoot::run);
    }
    void run(engine::Context const* context) {
        if (onChunk)
            onChunk(context);
        mChunks.fetch_add(1, std::memory_order_release);
    }
    int chunks() const { return mChunks.load(std::memory_order_acquire); }

    std::function<void(engine::Context const*)> onChunk;

private:
    std::atomic<int> mChunks{0};
};

class ChunkEngine : public dummytest::DeviceSizedEngine {
public:
    explicit ChunkEngine(engine::IoDevice* device) : ChunkEngine(device, new ChunkRoot) {}
    ChunkRoot* root() const { return mRoot; }

private:
    ChunkEngine(engine::IoDevice* device, ChunkRoot* root) : DeviceSizedEngine(device, root), mRoot(root) {}
    ChunkRoot* mRoot;
};

// A private directory with a file PCM configuration: the playback stream goes to out.raw, the capture
// stream reads in.raw. Removed with the object.
class FilePcm {
public:
    FilePcm() {
        char const* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/alsa-device-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary directory for the file PCM");
        mDirectory = pattern;
    }
    ~FilePcm() {
        std::error_code ignored;
        std::filesystem::remove_all(mDirectory, ignored);
    }
    FilePcm(FilePcm const&) = delete;
    FilePcm& operator=(FilePcm const&) = delete;

    std::string output() const { return mDirectory + "/out.raw"; }
    std::string input() const { return mDirectory + "/in.raw"; }
    std::string configuration() const {
        return "pcm.playback { type file slave.pcm { type null } file \"" + output() +
               "\" format raw }\n"
               "pcm.capture { type file slave.pcm { type null } file \"" +
               mDirectory + "/captured.raw\" infile \"" + input() + "\" format raw }\n";
    }
    size_t writtenSize() const {
        struct stat status {};
        return stat(output().c_str(), &status) == 0 ? size_t(status.st_size) : 0;
    }
    std::vector<uint8_t> written() const {
        std::ifstream in(output(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void writeInput(std::vector<uint8_t> const& bytes) const {
        std::ofstream out(input(), std::ios::binary);
        out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    std::string mDirectory;
};

using dummytest::eventually;

} // namespace alsatest
