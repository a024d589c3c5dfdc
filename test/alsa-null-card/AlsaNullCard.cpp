// Card 0 of libasound for a program that it is preloaded into: "Quenda Null Card" (driver "Null", no
// components) with one device, 0, "Null PCM", playback only (its capture stream is not there, as on an HDMI
// output). The program's "hw:0" control lists it and its "hw:0,0" opens alsa-lib's null PCM (which the
// alsa.conf of libasound2-data defines), whose configurations are narrowed to what the card offers: two
// channels at 48,000 frames a second. The null PCM takes every frame at once; the card's transfers (a
// mapped ring's commits and the writes) wait for the monotonic clock instead, as a card's period interrupt
// makes a program wait, so that a program plays in real time. A stream that falls more than LATE_FRAMES
// behind the clock starts its clock again from where it is, as a card that ran dry plays on from its
// next period. No other card is listed; every other name and call goes to the real library.
//
// The real functions are looked up when the library is loaded, so that the first transfer of a device thread
// neither allocates nor locks; the pacing state of a PCM is its device thread's own.
#include <sound/asound.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dlfcn.h>

namespace {

constexpr char CONTROL_NAME[] = "hw:0";
constexpr char PCM_NAME[] = "hw:0,0";
constexpr unsigned int CHANNELS = 2;
constexpr unsigned int RATE = 48000;
constexpr long LATE_FRAMES = RATE / 10;
constexpr int STREAMS = 8;

// libasound's types, opaque here: only the layouts of the kernel's records (sound/asound.h) are filled in.
using Handle = void;
using Frames = unsigned long;
using SignedFrames = long;

struct Real {
    int (*ctlOpen)(Handle**, char const*, int);
    int (*ctlClose)(Handle*);
    int (*ctlCardInfo)(Handle*, snd_ctl_card_info*);
    int (*ctlPcmNextDevice)(Handle*, int*);
    int (*ctlPcmInfo)(Handle*, snd_pcm_info*);
    int (*ctlRawmidiNextDevice)(Handle*, int*);
    int (*pcmOpen)(Handle**, char const*, int, int);
    int (*pcmClose)(Handle*);
    int (*hwParamsAny)(Handle*, Handle*);
    int (*hwParamsSetChannels)(Handle*, Handle*, unsigned int);
    int (*hwParamsSetRate)(Handle*, Handle*, unsigned int, int);
    SignedFrames (*mmapCommit)(Handle*, Frames, Frames);
    SignedFrames (*writei)(Handle*, void const*, Frames);
    SignedFrames (*writen)(Handle*, void**, Frames);
};

Real real;

template <typename Function>
void lookUp(Function& function, char const* name) {
    function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void lookUpTheRealLibrary() {
    lookUp(real.ctlOpen, "snd_ctl_open");
    lookUp(real.ctlClose, "snd_ctl_close");
    lookUp(real.ctlCardInfo, "snd_ctl_card_info");
    lookUp(real.ctlPcmNextDevice, "snd_ctl_pcm_next_device");
    lookUp(real.ctlPcmInfo, "snd_ctl_pcm_info");
    lookUp(real.ctlRawmidiNextDevice, "snd_ctl_rawmidi_next_device");
    lookUp(real.pcmOpen, "snd_pcm_open");
    lookUp(real.pcmClose, "snd_pcm_close");
    lookUp(real.hwParamsAny, "snd_pcm_hw_params_any");
    lookUp(real.hwParamsSetChannels, "snd_pcm_hw_params_set_channels");
    lookUp(real.hwParamsSetRate, "snd_pcm_hw_params_set_rate");
    lookUp(real.mmapCommit, "snd_pcm_mmap_commit");
    lookUp(real.writei, "snd_pcm_writei");
    lookUp(real.writen, "snd_pcm_writen");
}

// The card's control handle: a handle of its own, never the real library's.
char theControl;

bool isCard(Handle* ctl) {
    return ctl == &theControl;
}

// A stream of the card: its PCM and the frames it has taken since its clock started.
struct Stream {
    std::atomic<Handle*> pcm{nullptr};
    long taken = 0;
    timespec start{};
};

Stream streams[STREAMS];

Stream* streamOf(Handle* pcm) {
    for (Stream& stream : streams)
        if (stream.pcm.load(std::memory_order_acquire) == pcm)
            return &stream;
    return nullptr;
}

long long nanosOf(timespec const& time) {
    return time.tv_sec * 1000000000LL + time.tv_nsec;
}

timespec timeOf(long long nanos) {
    return {time_t(nanos / 1000000000LL), long(nanos % 1000000000LL)};
}

// Waits until the clock has played the frames taken before these (an interrupted wait returns early, as a
// card's blocking transfer does at a signal).
void pace(Handle* pcm, Frames frames) {
    Stream* stream = streamOf(pcm);
    if (stream == nullptr)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (stream->taken == 0)
        stream->start = now;
    long long due = nanosOf(stream->start) + stream->taken * 1000000000LL / RATE;
    if (nanosOf(now) - due > LATE_FRAMES * 1000000000LL / RATE) {
        stream->start = timeOf(nanosOf(now) - stream->taken * 1000000000LL / RATE);
        due = nanosOf(now);
    }
    timespec const until = timeOf(due);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    stream->taken += long(frames);
}

void copy(unsigned char* to, size_t size, char const* text) {
    std::strncpy(reinterpret_cast<char*>(to), text, size - 1);
}

} // namespace

#define EXPORTED extern "C" __attribute__((visibility("default")))

EXPORTED int snd_card_next(int* card) {
    if (card == nullptr)
        return -EINVAL;
    *card = *card < 0 ? 0 : -1;
    return 0;
}

EXPORTED int snd_ctl_open(Handle** ctl, char const* name, int mode) {
    if (name != nullptr && std::strcmp(name, CONTROL_NAME) == 0) {
        *ctl = &theControl;
        return 0;
    }
    return real.ctlOpen(ctl, name, mode);
}

EXPORTED int snd_ctl_close(Handle* ctl) {
    return isCard(ctl) ? 0 : real.ctlClose(ctl);
}

EXPORTED int snd_ctl_card_info(Handle* ctl, snd_ctl_card_info* info) {
    if (!isCard(ctl))
        return real.ctlCardInfo(ctl, info);
    std::memset(info, 0, sizeof *info);
    info->card = 0;
    copy(info->id, sizeof info->id, "Null");
    copy(info->driver, sizeof info->driver, "Null");
    copy(info->name, sizeof info->name, "Quenda Null Card");
    copy(info->longname, sizeof info->longname, "Quenda Null Card");
    return 0;
}

EXPORTED int snd_ctl_pcm_next_device(Handle* ctl, int* device) {
    if (!isCard(ctl))
        return real.ctlPcmNextDevice(ctl, device);
    *device = *device < 0 ? 0 : -1;
    return 0;
}

EXPORTED int snd_ctl_pcm_info(Handle* ctl, snd_pcm_info* info) {
    if (!isCard(ctl))
        return real.ctlPcmInfo(ctl, info);
    if (info->device != 0 || info->subdevice != 0 || info->stream != SNDRV_PCM_STREAM_PLAYBACK)
        return -ENOENT;
    info->card = 0;
    copy(info->id, sizeof info->id, "Null PCM");
    copy(info->name, sizeof info->name, "Null PCM");
    copy(info->subname, sizeof info->subname, "subdevice #0");
    info->subdevices_count = 1;
    info->subdevices_avail = 1;
    return 0;
}

EXPORTED int snd_ctl_rawmidi_next_device(Handle* ctl, int* device) {
    if (!isCard(ctl))
        return real.ctlRawmidiNextDevice(ctl, device);
    *device = -1;
    return 0;
}

EXPORTED int snd_pcm_open(Handle** pcm, char const* name, int stream, int mode) {
    if (name == nullptr || std::strcmp(name, PCM_NAME) != 0)
        return real.pcmOpen(pcm, name, stream, mode);
    if (stream != SNDRV_PCM_STREAM_PLAYBACK)
        return -ENOENT;
    int const result = real.pcmOpen(pcm, "null", stream, mode);
    if (result < 0)
        return result;
    for (Stream& slot : streams) {
        Handle* expected = nullptr;
        if (slot.pcm.compare_exchange_strong(expected, *pcm, std::memory_order_acq_rel)) {
            // Read by the stream's transfers only, which come after its open.
            slot.taken = 0;
            return result;
        }
    }
    real.pcmClose(*pcm);
    return -EBUSY;
}

EXPORTED int snd_pcm_close(Handle* pcm) {
    if (Stream* stream = streamOf(pcm))
        stream->pcm.store(nullptr, std::memory_order_release);
    return real.pcmClose(pcm);
}

EXPORTED int snd_pcm_hw_params_any(Handle* pcm, Handle* params) {
    int const result = real.hwParamsAny(pcm, params);
    if (result < 0 || streamOf(pcm) == nullptr)
        return result;
    int const channels = real.hwParamsSetChannels(pcm, params, CHANNELS);
    return channels < 0 ? channels : real.hwParamsSetRate(pcm, params, RATE, 0);
}

EXPORTED SignedFrames snd_pcm_mmap_commit(Handle* pcm, Frames offset, Frames frames) {
    pace(pcm, frames);
    return real.mmapCommit(pcm, offset, frames);
}

EXPORTED SignedFrames snd_pcm_writei(Handle* pcm, void const* buffer, Frames frames) {
    pace(pcm, frames);
    return real.writei(pcm, buffer, frames);
}

EXPORTED SignedFrames snd_pcm_writen(Handle* pcm, void** buffers, Frames frames) {
    pace(pcm, frames);
    return real.writen(pcm, buffers, frames);
}
