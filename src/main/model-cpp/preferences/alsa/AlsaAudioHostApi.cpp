/*
 * Finds the PCM devices of the sound cards, probes what they can do and creates the device object
 * for the selected one. enumerateAlsaPcmDevices() is the one walk over cards and devices: listing
 * passes each result to the application, while findAlsaHardwareName() uses the same walk to turn a
 * stored identifier back into a "hw:card,device" name. updateDeviceMetadata() looks that name up,
 * probes capture and then playback, and writes the values both directions can share into the model
 * device. Failures of a probe travel as IOException, and loadApi() turns one into a cleared
 * selection.
 */
#include "src/main/model-cpp/preferences/alsa/AlsaAudioHostApi.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "model-gen/mavro_preferences/SelectableAudioDeviceState.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/alsa/AlsaIoDevice.h"
#include "src/main/model-cpp/preferences/alsa/AlsaLibrary.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

namespace mvr::preferences {

namespace {

using base::core::IOException;
using base::core::String;

constexpr unsigned int PROBED_RATES[] = {44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000};
// The open mode of the second attempt at a device that answered busy.
constexpr int BUSY_RETRY_OPEN_MODE = 256;
constexpr int32_t PREFERRED_BLOCK_SIZE = 256;

IOException ioError(std::string const& message) {
    return IOException(String(message));
}

// Larger values stick at 2147483647 instead of wrapping to a negative number: 4294967295 becomes
// 2147483647.
int32_t clampedToInt32(unsigned long value) {
    return value > (unsigned long)(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                        : int32_t(value);
}

// 0 for the first occurrence of a name, then 2, 3, ...: the first one is never numbered.
int occurrence(std::map<std::string, int>& seen, std::string const& name) {
    // A name not seen before enters the map with 0, so its first count is 1.
    int const count = ++seen[name];
    return count == 1 ? 0 : count;
}

// Index 0 leaves the name as it is; "Codec" with index 2 becomes "Codec [2]".
std::string numbered(std::string const& name, int index) {
    return index > 1 ? name + " [" + std::to_string(index) + "]" : name;
}

// What one direction of a device offers.
struct ProbedSide {
    // Cleared only for a capture side that does not exist; the other fields then keep their
    // defaults and must not be used.
    bool present = true;
    int32_t channels = 0;
    std::vector<unsigned int> rates;
    snd_pcm_uframes_t minPeriod = 0;
    snd_pcm_uframes_t maxPeriod = 0;
    // Step in frames between usable period sizes, counted from minPeriod; stays 1 when minimum and
    // maximum are equal.
    snd_pcm_uframes_t granularity = 1;
};

// Closes the probe's handle and frees its parameters however the probe ends.
class ProbeHandle {
public:
    explicit ProbeHandle(AlsaLibrary& library) : mLibrary(library) { snd_pcm_hw_params_malloc(&mParams); }
    ~ProbeHandle() {
        if (mParams)
            snd_pcm_hw_params_free(mParams);
        if (pcm)
            mLibrary.pcmClose(pcm);
    }
    // A copy would free the same parameters and close the same PCM twice.
    ProbeHandle(ProbeHandle const&) = delete;
    ProbeHandle& operator=(ProbeHandle const&) = delete;

    snd_pcm_hw_params_t* params() const { return mParams; }
    snd_pcm_t* pcm = nullptr;

private:
    AlsaLibrary& mLibrary;
    snd_pcm_hw_params_t* mParams = nullptr;
};

// Opens the device in blocking mode, once more with the retry mode when it is busy; the error code.
int openPcmForProbe(AlsaLibrary& library, std::string const& hardwareName, snd_pcm_stream_t stream,
                    snd_pcm_t** pcm) {
    int error = library.pcmOpen(pcm, hardwareName.c_str(), stream, 0);
    if (error == -EBUSY)
        error = library.pcmOpen(pcm, hardwareName.c_str(), stream, BUSY_RETRY_OPEN_MODE);
    return error;
}

// Opens one direction, reads its limits and closes it again on return or throw through
// ProbeHandle. The parameters keep the full configuration space from hwParamsAny: rates and period
// sizes are only tested, never set, so one test does not narrow the next.
ProbedSide probeSide(AlsaLibrary& library, std::string const& hardwareName, snd_pcm_stream_t stream) {
    ProbedSide side;
    ProbeHandle handle(library);
    int error = openPcmForProbe(library, hardwareName, stream, &handle.pcm);
    if (error < 0) {
        // Whatever the failed open left in the pointer must not reach pcmClose in the destructor.
        handle.pcm = nullptr;
        // A PCM without a capture stream (HDMI, many USB outputs) is a playback-only device, not a failure.
        if (stream == SND_PCM_STREAM_CAPTURE && error == -ENOENT) {
            side.present = false;
            return side;
        }
        throw ioError(AlsaLibrary::stepMessage("snd_pcm_open(\"" + hardwareName + "\")", error));
    }
    snd_pcm_t* const pcm = handle.pcm;
    snd_pcm_hw_params_t* const params = handle.params();
    if ((error = library.hwParamsAny(pcm, params)) < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_any: ", error));
    unsigned int channels = 0;
    if ((error = library.hwParamsGetChannelsMax(params, &channels)) < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_get_channels: ", error));
    side.channels = clampedToInt32(channels);
    // Direction 0 asks for exactly this rate, so a device that only comes near it does not count.
    for (unsigned int rate : PROBED_RATES)
        if (library.hwParamsTestRate(pcm, params, rate, 0) == 0)
            side.rates.push_back(rate);
    int direction = 0;
    if ((error = library.hwParamsGetPeriodSizeMin(params, &side.minPeriod, &direction)) < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_get_period_size_min: ", error));
    direction = 0;
    if ((error = library.hwParamsGetPeriodSizeMax(params, &side.maxPeriod, &direction)) < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_get_period_size_max: ", error));

    // The smallest step above the minimum that divides the range and that the device accepts.
    if (side.maxPeriod > side.minPeriod) {
        // With a minimum of 64 and a maximum of 1024 the range is 960. If the device takes
        // multiples of 32, the candidates 1, 2, 3 and so on up to 30 are refused, and 32 is the
        // first that divides 960 and is accepted as 64 + 32 = 96.
        snd_pcm_uframes_t const range = side.maxPeriod - side.minPeriod;
        // Stays at 961 in that example if no candidate is accepted, a step that leads past the
        // maximum, so only the minimum itself remains.
        side.granularity = range + 1;
        for (snd_pcm_uframes_t i = 1; i <= range; ++i) {
            // The division test comes first, so the library is asked only about divisors of the
            // range.
            if (range % i == 0 && library.hwParamsTestPeriodSize(pcm, params, side.minPeriod + i, 0) == 0) {
                side.granularity = i;
                break;
            }
        }
    }
    return side;
}

} // namespace

AlsaAudioHostApi::AlsaAudioHostApi() : mLibrary(AlsaLibrary::getSystemLibrary()) {}

AlsaAudioHostApi::~AlsaAudioHostApi() = default;

void AlsaAudioHostApi::setAlsaLibrary(base::core::SmartPtr<AlsaLibrary> library) {
    // Null puts the system library back. A device created earlier keeps the library it was given.
    mLibrary = library ? library : AlsaLibrary::getSystemLibrary();
}

base::core::SmartPtr<AlsaLibrary> AlsaAudioHostApi::getAlsaLibrary() const {
    return mLibrary;
}

void AlsaAudioHostApi::loadApi() {
    AudioHostApi::loadApi();
    AudioIoDevice* selected = getSelectedAudioDevice();
    if (!selected)
        return;
    // A device that is unplugged or held by another program must not make loading fail: the
    // message goes to the error stream and the selection is dropped. Exceptions other than
    // IOException pass through.
    try {
        updateDeviceMetadata(selected);
    } catch (IOException const& e) {
        base::core::getError()->writeLine(e.getMessage());
        setSelectedAudioDevice(nullptr);
    }
}

void AlsaAudioHostApi::unloadApi() {
    AudioHostApi::unloadApi();
}

void AlsaAudioHostApi::getSelectableDevices() {
    beginAddingSelectableDevicesFromEngine();
    String const empty;
    enumerateAlsaPcmDevices(*mLibrary, [&](std::string const& displayName, std::string const& identifier,
                                           std::string const&) {
        addSelectableDeviceFromEngine(String(displayName), String(identifier), SelectableAudioDeviceState::ACTIVE,
                                      empty, empty, empty);
        // Keeps the walk going, so that every device is listed.
        return true;
    });
    finishAddingSelectableDevicesFromEngine();
}

// Walks cards and, within each, PCM devices, calling back once per device with a playback stream.
// A card or device that cannot be read is reported and skipped; only a false from the callback
// ends the walk early.
void AlsaAudioHostApi::enumerateAlsaPcmDevices(AlsaLibrary& library, PcmDeviceCallback const& callback) {
    std::map<std::string, int> cardNames;
    // -1 asks ALSA for the first card, and ALSA answers -1 again after the last one; the device
    // loop below works the same way.
    int card = -1;
    while (library.cardNext(&card) >= 0 && card >= 0) {
        char controlName[16];
        std::snprintf(controlName, sizeof controlName, "hw:%d", card);
        snd_ctl_t* control = nullptr;
        int error = library.ctlOpen(&control, controlName, 0);
        if (error < 0) {
            base::core::getError()->writeLine(String(AlsaLibrary::stepMessage("snd_ctl_open()", error)));
            continue;
        }
        AlsaLibrary::CardInfo info;
        if ((error = library.ctlCardInfo(control, &info)) < 0) {
            base::core::getError()->writeLine(String(AlsaLibrary::stepMessage("snd_ctl_card_info()", error)));
            library.ctlClose(control);
            continue;
        }
        // Counted only once the card could be read, so unreadable cards take no number. Of two
        // cards with the same name, the first gets 0 and the second 2.
        int const cardIndex = occurrence(cardNames, info.name);
        // Started afresh for each card: equal PCM names on different cards are told apart by the
        // card part.
        std::map<std::string, int> pcmNames;
        bool goOn = true;
        int device = -1;
        while (goOn && library.ctlPcmNextDevice(control, &device) >= 0 && device >= 0) {
            std::string pcmName;
            // Asked for the playback stream: a device without one is not listed.
            if ((error = library.ctlPcmInfo(control, device, 0, SND_PCM_STREAM_PLAYBACK, &pcmName)) < 0) {
                base::core::getError()->writeLine(String(AlsaLibrary::stepMessage("snd_ctl_pcm_info()", error)));
                continue;
            }
            int const pcmIndex = occurrence(pcmNames, pcmName);
            std::string const displayName = numbered(info.name, cardIndex) + " / " + numbered(pcmName, pcmIndex);
            // Holds the card's occurrence and not its ALSA number. The second "Codec" card, at
            // ALSA number 3 with PCM "Analog" as device 0, shows as "Codec [2] / Analog", ends its
            // identifier in ";2;0" and opens as "hw:3,0". Changing the format breaks the match
            // with identifiers already stored.
            std::string const identifier = info.name + ";" + pcmName + ";" + info.components + ";" + info.driver +
                                           ";" + std::to_string(cardIndex) + ";" + std::to_string(device);
            std::string const hardwareName = "hw:" + std::to_string(card) + "," + std::to_string(device);
            goOn = callback(displayName, identifier, hardwareName);
        }
        // Comes before the check of goOn, so that the control handle is also closed when the
        // callback stops the walk.
        library.ctlClose(control);
        if (!goOn)
            break;
    }
}

std::string AlsaAudioHostApi::findAlsaHardwareName(AlsaLibrary& library, std::string const& identifier) {
    std::string found;
    enumerateAlsaPcmDevices(library, [&](std::string const&, std::string const& candidate,
                                         std::string const& hardwareName) {
        if (candidate != identifier)
            return true;
        // The first match wins, and false spares the remaining cards from being opened.
        found = hardwareName;
        return false;
    });
    return found;
}

void AlsaAudioHostApi::updateDeviceMetadata(AudioIoDevice* audioIoDevice) {
    if (!audioIoDevice)
        return;
    std::string const identifier = audioIoDevice->getIdentifier().getStdString();
    std::string const hardwareName = findAlsaHardwareName(*mLibrary, identifier);
    if (hardwareName.empty())
        throw ioError("Could not find hardware device for: " + identifier);
    base::core::getOut()->writeLine(String("scanning: " + hardwareName));

    // The capture handle is closed before playback is opened, since probeSide() holds its PCM only
    // while it runs.
    ProbedSide const capture = probeSide(*mLibrary, hardwareName, SND_PCM_STREAM_CAPTURE);
    audioIoDevice->setInputCount(capture.present ? capture.channels : 0);
    audioIoDevice->setActiveInputLatency(0);
    ProbedSide const playback = probeSide(*mLibrary, hardwareName, SND_PCM_STREAM_PLAYBACK);
    audioIoDevice->setOutputCount(playback.channels);
    audioIoDevice->setActiveOutputLatency(0);

    // Both directions run at one rate, so only common rates remain: playback at 48000 and 96000
    // with capture at 44100 and 48000 leaves 48000. A playback-only device keeps all its rates.
    std::vector<double> rates;
    for (unsigned int rate : playback.rates)
        if (!capture.present || std::find(capture.rates.begin(), capture.rates.end(), rate) != capture.rates.end())
            rates.push_back(double(rate));
    audioIoDevice->setSupportedSampleRates(rates);

    // The two period ranges are cut down to their overlap: 32 to 8192 for playback and 64 to 4096
    // for capture give 64 to 4096, with the coarser of the two steps.
    snd_pcm_uframes_t minimum = playback.minPeriod;
    snd_pcm_uframes_t maximum = playback.maxPeriod;
    snd_pcm_uframes_t granularity = playback.granularity;
    if (capture.present) {
        minimum = std::max(minimum, capture.minPeriod);
        maximum = std::min(maximum, capture.maxPeriod);
        granularity = std::max(granularity, capture.granularity);
    }
    int32_t const min = clampedToInt32(minimum);
    // The preferred size is 256 unless the device starts higher: a minimum of 64 gives 256, a
    // minimum of 512 gives 512.
    audioIoDevice->setBlockSizeRange(std::max(min, PREFERRED_BLOCK_SIZE), min, clampedToInt32(maximum),
                                     clampedToInt32(granularity), false);
}

// Opens no panel; it probes the device again and can throw the same IOException.
void AlsaAudioHostApi::showDriverConfigurationPanel(AudioIoDevice* audioIoDevice) {
    updateDeviceMetadata(audioIoDevice);
}

base::core::SmartPtr<engine::IoDevice> AlsaAudioHostApi::createDeviceInstance(long) {
    AudioIoDevice* selected = getSelectedAudioDevice();
    if (!selected)
        throw ioError("No ALSA device selected.");
    // Nothing is opened yet. The device takes its settings from the model device in its
    // constructor, so later changes to channels, rate or block size need a new instance.
    base::core::SmartPtr<engine::IoDevice> device(new AlsaIoDevice(selected, mLibrary));
    base::core::getError()->writeLine(String("Alsa Io Device created"));
    return device;
}

} // namespace mvr::preferences
