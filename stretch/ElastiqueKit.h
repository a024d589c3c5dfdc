// The time-stretching kit behind the élastique warp modes, as the stretch engine and the instance cache
// call it. The kit itself is not available on this platform; CreateInstance makes an instance of our own
// over Rubber Band in real-time mode (GPL-2+, linked shared), one stretcher per instance, unless a test
// has put another factory in place.
//
// Kit modes, all on Rubber Band's R3 engine with formants preserved: 0 (pro) with its full multi-resolution
// windows, the finest and dearest; 1 (default), 2 (eco) and 3 (solo, single voices) restricted to its
// short window, a fraction of the cost and a shorter delay. None stays on the R2 engine or SoundTouch:
// R2 cost more than the short window here, cannot move the formants on their own and came out late at
// large stretches; the short window already keeps eco at the least the R3 engine costs.
//
// What an instance does: GetFramesNeeded(n) remembers n and answers how many input frames to pass so that
// ProcessData can write exactly n frames: enough to keep the stretcher's output ahead of the requests by a
// reserve that grows when a chunk fell short. The first call after Reset feeds the stretcher the silent
// start pad it asks for, and the output frames of its start delay are dropped, so the first frame put out
// is the first frame taken in, on time. GetCurrentTimePos is the source frame of the output handed out so
// far, not of the input taken (which runs ahead by what the stretcher holds): the layer keeps, for the
// output made and not yet handed out, the source frames it was made from (the stretcher's hops of one call
// share one time ratio, and with everything it put out taken, the stretcher tells how far its input is
// analysed), so output made before a change of the ratio counts at the ratio it was made at, and a frame
// the stretcher could not make yet counts nothing; and a hop's output is placed where the stretcher really
// puts it, not where its start delay says (the delay of its resampler, on either side of it, included).
// That is the position the engine steers by. The ratio asked for is the one the output handed out from then
// on should follow: what the stretcher made before is out of reach, so the stretcher's ratio is steered a
// little, over the next 2048 output frames, until the output it makes ends where the ratios asked for put
// it. Where the source is resampled ahead of the stretcher (a pitch above 1) the count of what was analysed
// is too rough to steer by, and a ratio kept off the one asked for changes the stretcher's sound: there the
// layer steers by the error it can count exactly, what each change of the ratio asked for does to the
// output made before it and what the steered frames took out since, from 8 frames off until it is within
// one; once that is worked off the stretcher runs at exactly the ratio asked for.
// SetHold(true) takes no input until the next SetStretchPitchQFactor: what is in the stretcher plays out,
// then silence.
//
// The settings: SetStretchPitchQFactor sets the time ratio and the pitch scale; SetEnvelopeFactor is the
// factor by which the spectral envelope is read (2^(-semitones / 12) of a formant shift), so the formant
// scale given to the stretcher is 1 / (factor x pitch), formants preserved; SetEnvelopeOrder switches the
// envelope on (an order above 0: formants kept, the factor applied) or off (0 or less: the formants move
// with the pitch and the factor is ignored) — the stretcher's envelope has a resolution of its own, which
// the order does not set; SetStereoInputMode 0 handles a stereo pair together (its image kept), any other
// mode its channels apart.
//
// Threads: one instance is used by one thread at a time. CreateInstance and SetStereoInputMode (which
// rebuilds the stretcher when the mode changes) allocate: the cache calls them where it makes instances.
// Every other operation allocates nothing.
#pragma once

#include <atomic>

// The kit's own class name.
class CElastiqueProV3If {
public:
    static constexpr int MAX_OUTPUT_FRAMES = 512;
    static constexpr int MAX_INPUT_FRAMES = 32768;

    using Factory = int (*)(CElastiqueProV3If*& instance, int blockSize, int channels, float sampleRate, int mode,
                            float quality);

    // 0 and an instance on success; anything else leaves instance null.
    static int CreateInstance(CElastiqueProV3If*& instance, int blockSize, int channels, float sampleRate, int mode,
                              float quality);
    static int DestroyInstance(CElastiqueProV3If* instance);
    // The factory CreateInstance goes through; null restores the Rubber Band one. Returns the previous one.
    static Factory setFactory(Factory factory);
    static int createRubberBandInstance(CElastiqueProV3If*& instance, int blockSize, int channels, float sampleRate,
                                        int mode, float quality);

    virtual ~CElastiqueProV3If() = default;

    virtual int Reset() = 0;
    virtual int SetStereoInputMode(int mode) = 0;
    virtual int SetEnvelopeOrder(int order) = 0;
    virtual int GetCurrentTimePos() = 0;
    virtual int SetStretchPitchQFactor(float stretch, float& pitch, bool flag) = 0;
    virtual int SetHold(bool hold, bool flag) = 0;
    virtual int SetEnvelopeFactor(float factor) = 0;
    virtual int GetFramesNeeded(int outputFrames) = 0;
    virtual int ProcessData(float** input, int inputFrames, float** output) = 0;

private:
    static std::atomic<Factory> sFactory;
};
