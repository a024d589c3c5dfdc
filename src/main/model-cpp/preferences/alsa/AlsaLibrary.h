// The ALSA host API's door to libasound: one virtual method per library call that the host API and its
// device make on cards, controls and PCM handles. The methods of this class call libasound itself; a test
// derives from it to play cards and streams that this machine does not have (or to make a call fail),
// while pure helpers without a device behind them (names of formats and states, silence, snd_strerror)
// are called directly. Every method returns what its libasound call returns: 0 or a count on success,
// a negative error code on failure.
//
// Threads: the enumeration, probing and configuration calls run on the object-manager thread, the
// stream calls of the period loop on the device thread; the object itself has no state.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <alsa/asoundlib.h>

#include <string>

namespace mvr::preferences {

class AlsaLibrary : public base::core::Object {
public:
    // What snd_ctl_card_info reports of a card.
    struct CardInfo {
        std::string name;
        std::string driver;
        std::string components;
    };

    // The process-wide instance that calls libasound.
    static base::core::SmartPtr<AlsaLibrary> getSystemLibrary();

    // "ALSA: error: " step ": " snd_strerror(code): the form of every ALSA step message.
    static std::string stepMessage(std::string const& step, int code);
    // prefix followed by snd_strerror(code).
    static std::string errorMessage(char const* prefix, int code);

    // Cards and controls.
    virtual int cardNext(int* card);
    virtual int ctlOpen(snd_ctl_t** ctl, char const* name, int mode);
    virtual int ctlCardInfo(snd_ctl_t* ctl, CardInfo* info);
    virtual int ctlPcmNextDevice(snd_ctl_t* ctl, int* device);
    // The PCM info of the device's subdevice for the stream; name receives the PCM name.
    virtual int ctlPcmInfo(snd_ctl_t* ctl, int device, int subdevice, snd_pcm_stream_t stream, std::string* name);
    virtual int ctlClose(snd_ctl_t* ctl);

    // Opening and hardware parameters.
    virtual int pcmOpen(snd_pcm_t** pcm, char const* name, snd_pcm_stream_t stream, int mode);
    virtual int pcmClose(snd_pcm_t* pcm);
    virtual int hwParamsAny(snd_pcm_t* pcm, snd_pcm_hw_params_t* params);
    virtual int hwParamsGetChannelsMax(snd_pcm_hw_params_t const* params, unsigned int* channels);
    virtual int hwParamsGetPeriodSizeMin(snd_pcm_hw_params_t const* params, snd_pcm_uframes_t* frames, int* dir);
    virtual int hwParamsGetPeriodSizeMax(snd_pcm_hw_params_t const* params, snd_pcm_uframes_t* frames, int* dir);
    virtual int hwParamsTestRate(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int rate, int dir);
    virtual int hwParamsTestPeriodSize(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t frames,
                                       int dir);
    virtual int hwParamsSetRate(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int rate, int dir);
    virtual int hwParamsSetChannels(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int channels);
    virtual int hwParamsTestAccess(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_access_t access);
    virtual int hwParamsSetAccess(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_access_t access);
    virtual int hwParamsTestFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format);
    virtual int hwParamsSetFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format);
    virtual int hwParamsSetPeriodSizeNear(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames,
                                          int* dir);
    virtual int hwParamsSetPeriodsNear(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int* periods,
                                       int* dir);
    virtual int hwParamsSetBufferSizeNear(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames);
    virtual int hwParams(snd_pcm_t* pcm, snd_pcm_hw_params_t* params);
    virtual int nonblock(snd_pcm_t* pcm, int mode);
    virtual int getParams(snd_pcm_t* pcm, snd_pcm_uframes_t* bufferSize, snd_pcm_uframes_t* periodSize);
    // Both dumps go to standard error.
    virtual void dumpHwParams(snd_pcm_hw_params_t* params);
    virtual void dumpSwParams(snd_pcm_sw_params_t* params);

    // Software parameters.
    virtual int swParamsCurrent(snd_pcm_t* pcm, snd_pcm_sw_params_t* params);
    virtual int swParamsSetStartThreshold(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames);
    virtual int swParamsSetStopThreshold(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames);
    virtual int swParamsSetSilenceThreshold(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames);
    virtual int swParamsSetAvailMin(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames);
    virtual int swParamsSetTstampMode(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_tstamp_t mode);
    virtual int swParamsSetTstampType(snd_pcm_t* pcm, snd_pcm_sw_params_t* params, snd_pcm_tstamp_type_t type);
    virtual int swParams(snd_pcm_t* pcm, snd_pcm_sw_params_t* params);

    // The running stream (device thread).
    virtual snd_pcm_state_t state(snd_pcm_t* pcm);
    virtual int recover(snd_pcm_t* pcm, int error, int silent);
    virtual snd_pcm_sframes_t availUpdate(snd_pcm_t* pcm);
    virtual int start(snd_pcm_t* pcm);
    virtual int prepare(snd_pcm_t* pcm);
    virtual int drop(snd_pcm_t* pcm);
    virtual int wait(snd_pcm_t* pcm, int timeoutMilliseconds);
    virtual int mmapBegin(snd_pcm_t* pcm, snd_pcm_channel_area_t const** areas, snd_pcm_uframes_t* offset,
                          snd_pcm_uframes_t* frames);
    virtual snd_pcm_sframes_t mmapCommit(snd_pcm_t* pcm, snd_pcm_uframes_t offset, snd_pcm_uframes_t frames);
    virtual snd_pcm_sframes_t readInterleaved(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t frames);
    virtual snd_pcm_sframes_t readNonInterleaved(snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t frames);
    virtual snd_pcm_sframes_t writeInterleaved(snd_pcm_t* pcm, void const* buffer, snd_pcm_uframes_t frames);
    virtual snd_pcm_sframes_t writeNonInterleaved(snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t frames);
    virtual int htimestamp(snd_pcm_t* pcm, snd_pcm_uframes_t* avail, snd_htimestamp_t* timestamp);
    virtual int delay(snd_pcm_t* pcm, snd_pcm_sframes_t* frames);
};

} // namespace mvr::preferences
