/*
 * Forwards calls to libasound, for the bulk of the methods with arguments and result passed
 * through unchanged. No error is logged or thrown here: callers check the code and can turn it
 * into text with the two message helpers. A stream is set up in a fixed order: open the PCM, fill
 * the hardware parameters with hwParamsAny, test and narrow them, install them with hwParams, then
 * fetch, change and install the software parameters before the transfer calls. The info queries
 * differ from plain forwarding in that they copy strings out of ALSA structures living on the
 * stack.
 */
#include "src/main/model-cpp/preferences/alsa/AlsaLibrary.h"

#include <cstdio>

namespace mvr::preferences {

namespace {

// snd_output over standard error for the parameter dumps; nothing when it cannot be attached.
template <typename Dump>
void dumpToStandardError(Dump dump) {
    // The 0 passed on attaching tells ALSA not to own stderr, so the close below frees just the
    // wrapper and later error output still works.
    snd_output_t* output = nullptr;
    if (snd_output_stdio_attach(&output, stderr, 0) < 0)
        return;
    dump(output);
    snd_output_close(output);
}

} // namespace

// The static is built on the first call, which C++ guarantees to happen once even with concurrent
// callers, and its own pointer keeps the instance after callers drop theirs.
base::core::SmartPtr<AlsaLibrary> AlsaLibrary::getSystemLibrary() {
    static base::core::SmartPtr<AlsaLibrary> const library(new AlsaLibrary);
    return library;
}

// Expects the negative code as libasound returned it: step "open" with -EBUSY gives "ALSA: error:
// open: Device or resource busy".
std::string AlsaLibrary::stepMessage(std::string const& step, int code) {
    return "ALSA: error: " + step + ": " + snd_strerror(code);
}

// Adds no separator, so prefix has to bring its own; it must not be null, since a std::string is
// built from it.
std::string AlsaLibrary::errorMessage(char const* prefix, int code) {
    return std::string(prefix) + snd_strerror(code);
}

// Iterates through card: start with -1, and the next index is written back. The end is reported as
// -1 in card with a result of 0, so a loop has to test both.
int AlsaLibrary::cardNext(int* card) {
    return snd_card_next(card);
}

// A handle opened here has to go back through ctlClose.
int AlsaLibrary::ctlOpen(snd_ctl_t** ctl, char const* name, int mode) {
    return snd_ctl_open(ctl, name, mode);
}

// On failure info keeps its former contents.
int AlsaLibrary::ctlCardInfo(snd_ctl_t* ctl, CardInfo* info) {
    snd_ctl_card_info_t* cardInfo = nullptr;
    // This memory belongs to the stack frame and is gone on return.
    snd_ctl_card_info_alloca(&cardInfo);
    int const result = snd_ctl_card_info(ctl, cardInfo);
    if (result < 0)
        return result;
    // The getters return pointers into cardInfo; assigning to std::string makes the copies that
    // outlive it.
    info->name = snd_ctl_card_info_get_name(cardInfo);
    info->driver = snd_ctl_card_info_get_driver(cardInfo);
    info->components = snd_ctl_card_info_get_components(cardInfo);
    return result;
}

// Same protocol as cardNext: -1 in device asks for the first one and comes back after the last.
int AlsaLibrary::ctlPcmNextDevice(snd_ctl_t* ctl, int* device) {
    return snd_ctl_pcm_next_device(ctl, device);
}

// A device without the requested direction gives a negative code, which is a normal answer while
// enumerating; name is then left as it was.
int AlsaLibrary::ctlPcmInfo(snd_ctl_t* ctl, int device, int subdevice, snd_pcm_stream_t stream,
                            std::string* name) {
    snd_pcm_info_t* pcmInfo = nullptr;
    snd_pcm_info_alloca(&pcmInfo);
    // The query reads its selection from the same structure it fills, so device, subdevice and
    // stream must be set first.
    snd_pcm_info_set_device(pcmInfo, unsigned(device));
    snd_pcm_info_set_subdevice(pcmInfo, unsigned(subdevice));
    snd_pcm_info_set_stream(pcmInfo, stream);
    int const result = snd_ctl_pcm_info(ctl, pcmInfo);
    if (result < 0)
        return result;
    *name = snd_pcm_info_get_name(pcmInfo);
    return result;
}

int AlsaLibrary::ctlClose(snd_ctl_t* ctl) {
    return snd_ctl_close(ctl);
}

// With mode 0 the open may wait for a busy device; SND_PCM_NONBLOCK makes it fail at once with
// -EBUSY.
int AlsaLibrary::pcmOpen(snd_pcm_t** pcm, char const* name, snd_pcm_stream_t stream, int mode) {
    return snd_pcm_open(pcm, name, stream, mode);
}

int AlsaLibrary::pcmClose(snd_pcm_t* pcm) {
    return snd_pcm_close(pcm);
}

// Resets params to everything the device can do. It has to precede the getters, tests and setters,
// which work on what remains of that space.
int AlsaLibrary::hwParamsAny(snd_pcm_t* pcm, snd_pcm_hw_params_t* params) {
    return snd_pcm_hw_params_any(pcm, params);
}

int AlsaLibrary::hwParamsGetChannelsMax(snd_pcm_hw_params_t const* params, unsigned int* channels) {
    return snd_pcm_hw_params_get_channels_max(params, channels);
}

// dir tells on which side of frames the exact bound lies: -1 below, 0 equal, 1 above.
int AlsaLibrary::hwParamsGetPeriodSizeMin(snd_pcm_hw_params_t const* params, snd_pcm_uframes_t* frames, int* dir) {
    return snd_pcm_hw_params_get_period_size_min(params, frames, dir);
}

int AlsaLibrary::hwParamsGetPeriodSizeMax(snd_pcm_hw_params_t const* params, snd_pcm_uframes_t* frames, int* dir) {
    return snd_pcm_hw_params_get_period_size_max(params, frames, dir);
}

// A test leaves params as they are; 0 means the value is possible, and dir 0 asks for exactly this
// rate.
int AlsaLibrary::hwParamsTestRate(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int rate, int dir) {
    return snd_pcm_hw_params_test_rate(pcm, params, rate, dir);
}

int AlsaLibrary::hwParamsTestPeriodSize(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t frames,
                                        int dir) {
    return snd_pcm_hw_params_test_period_size(pcm, params, frames, dir);
}

// Unlike the test, this narrows params, so it affects which later settings are still possible.
int AlsaLibrary::hwParamsSetRate(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int rate, int dir) {
    return snd_pcm_hw_params_set_rate(pcm, params, rate, dir);
}

int AlsaLibrary::hwParamsSetChannels(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int channels) {
    return snd_pcm_hw_params_set_channels(pcm, params, channels);
}

int AlsaLibrary::hwParamsTestAccess(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_access_t access) {
    return snd_pcm_hw_params_test_access(pcm, params, access);
}

// The access chosen here decides which transfer calls fit later: mmapBegin and mmapCommit, or the
// interleaved or non-interleaved reads and writes.
int AlsaLibrary::hwParamsSetAccess(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_access_t access) {
    return snd_pcm_hw_params_set_access(pcm, params, access);
}

int AlsaLibrary::hwParamsTestFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format) {
    return snd_pcm_hw_params_test_format(pcm, params, format);
}

int AlsaLibrary::hwParamsSetFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format) {
    return snd_pcm_hw_params_set_format(pcm, params, format);
}

// frames is both request and answer: asking for 500 where the nearest possible size is 512 leaves
// 512 in it, so go on with the value written back.
int AlsaLibrary::hwParamsSetPeriodSizeNear(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames,
                                           int* dir) {
    return snd_pcm_hw_params_set_period_size_near(pcm, params, frames, dir);
}

int AlsaLibrary::hwParamsSetPeriodsNear(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int* periods,
                                        int* dir) {
    return snd_pcm_hw_params_set_periods_near(pcm, params, periods, dir);
}

int AlsaLibrary::hwParamsSetBufferSizeNear(snd_pcm_t* pcm, snd_pcm_hw_params_t* params,
                                           snd_pcm_uframes_t* frames) {
    return snd_pcm_hw_params_set_buffer_size_near(pcm, params, frames);
}

// Up to here the choices exist only in params; this call installs them in the device and on
// success leaves the stream prepared.
int AlsaLibrary::hwParams(snd_pcm_t* pcm, snd_pcm_hw_params_t* params) {
    return snd_pcm_hw_params(pcm, params);
}

int AlsaLibrary::nonblock(snd_pcm_t* pcm, int mode) {
    return snd_pcm_nonblock(pcm, mode);
}

int AlsaLibrary::getParams(snd_pcm_t* pcm, snd_pcm_uframes_t* bufferSize, snd_pcm_uframes_t* periodSize) {
    return snd_pcm_get_params(pcm, bufferSize, periodSize);
}

void AlsaLibrary::dumpHwParams(snd_pcm_hw_params_t* params) {
    dumpToStandardError([params](snd_output_t* output) { snd_pcm_hw_params_dump(params, output); });
}

void AlsaLibrary::dumpSwParams(snd_pcm_sw_params_t* params) {
    dumpToStandardError([params](snd_output_t* output) { snd_pcm_sw_params_dump(params, output); });
}

// Needs installed hardware parameters, and gives the setters below a valid starting point.
int AlsaLibrary::swParamsCurrent(snd_pcm_t* pcm, snd_pcm_sw_params_t* params) {
    return snd_pcm_sw_params_current(pcm, params);
}

// Playback starts by itself once this many frames are queued.
int AlsaLibrary::swParamsSetStartThreshold(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames) {
    return snd_pcm_sw_params_set_start_threshold(pcm, params, frames);
}

// The stream stops with an xrun once the available frames reach this number.
int AlsaLibrary::swParamsSetStopThreshold(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames) {
    return snd_pcm_sw_params_set_stop_threshold(pcm, params, frames);
}

int AlsaLibrary::swParamsSetSilenceThreshold(snd_pcm_t* pcm, snd_pcm_sw_params_t* params,
                                             snd_pcm_uframes_t frames) {
    return snd_pcm_sw_params_set_silence_threshold(pcm, params, frames);
}

int AlsaLibrary::swParamsSetAvailMin(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames) {
    return snd_pcm_sw_params_set_avail_min(pcm, params, frames);
}

int AlsaLibrary::swParamsSetTstampMode(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_tstamp_t mode) {
    return snd_pcm_sw_params_set_tstamp_mode(pcm, params, mode);
}

int AlsaLibrary::swParamsSetTstampType(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_tstamp_type_t type) {
    return snd_pcm_sw_params_set_tstamp_type(pcm, params, type);
}

// The software setters change just params; nothing takes effect before this call.
int AlsaLibrary::swParams(snd_pcm_t* pcm, snd_pcm_sw_params_t* params) {
    return snd_pcm_sw_params(pcm, params);
}

snd_pcm_state_t AlsaLibrary::state(snd_pcm_t* pcm) {
    return snd_pcm_state(pcm);
}

// Handles interruption, xrun and suspend, and returns other errors unchanged. After an xrun the
// stream is prepared but not yet running.
int AlsaLibrary::recover(snd_pcm_t* pcm, int error, int silent) {
    return snd_pcm_recover(pcm, error, silent);
}

// The result is signed because it carries either a frame count or an error such as -EPIPE after an
// xrun.
snd_pcm_sframes_t AlsaLibrary::availUpdate(snd_pcm_t* pcm) {
    return snd_pcm_avail_update(pcm);
}

int AlsaLibrary::start(snd_pcm_t* pcm) {
    return snd_pcm_start(pcm);
}

int AlsaLibrary::prepare(snd_pcm_t* pcm) {
    return snd_pcm_prepare(pcm);
}

// Stops at once and discards queued frames; prepare is needed before the next start.
int AlsaLibrary::drop(snd_pcm_t* pcm) {
    return snd_pcm_drop(pcm);
}

// Gives 1 when the stream is ready, 0 on timeout and a negative code on error, so 0 is not success
// here.
int AlsaLibrary::wait(snd_pcm_t* pcm, int timeoutMilliseconds) {
    return snd_pcm_wait(pcm, timeoutMilliseconds);
}

// frames goes in as the wish and comes back as the contiguous part: at offset 1000 of a 1024-frame
// ring, a wish for 256 yields at most 24. Call availUpdate first.
int AlsaLibrary::mmapBegin(snd_pcm_t* pcm, snd_pcm_channel_area_t const** areas, snd_pcm_uframes_t* offset,
                           snd_pcm_uframes_t* frames) {
    return snd_pcm_mmap_begin(pcm, areas, offset, frames);
}

// Takes the offset mmapBegin delivered; a result smaller than frames means not everything was
// transferred.
snd_pcm_sframes_t AlsaLibrary::mmapCommit(snd_pcm_t* pcm, snd_pcm_uframes_t offset, snd_pcm_uframes_t frames) {
    return snd_pcm_mmap_commit(pcm, offset, frames);
}

// Counts are frames, not bytes or samples, and may be short.
snd_pcm_sframes_t AlsaLibrary::readInterleaved(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t frames) {
    return snd_pcm_readi(pcm, buffer, frames);
}

// buffers holds one pointer per channel.
snd_pcm_sframes_t AlsaLibrary::readNonInterleaved(snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t frames) {
    return snd_pcm_readn(pcm, buffers, frames);
}

snd_pcm_sframes_t AlsaLibrary::writeInterleaved(snd_pcm_t* pcm, void const* buffer, snd_pcm_uframes_t frames) {
    return snd_pcm_writei(pcm, buffer, frames);
}

snd_pcm_sframes_t AlsaLibrary::writeNonInterleaved(snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t frames) {
    return snd_pcm_writen(pcm, buffers, frames);
}

int AlsaLibrary::htimestamp(snd_pcm_t* pcm, snd_pcm_uframes_t* avail, snd_htimestamp_t* timestamp) {
    return snd_pcm_htimestamp(pcm, avail, timestamp);
}

// May be negative after an underrun, hence the signed type.
int AlsaLibrary::delay(snd_pcm_t* pcm, snd_pcm_sframes_t* frames) {
    return snd_pcm_delay(pcm, frames);
}

} // namespace mvr::preferences
