// The time-stretching kit behind the élastique warp modes, as the stretch engine and the instance cache
// call it. The kit itself is not available on this platform; CreateInstance makes an instance of our own
// over SoundTouch (LGPL, linked shared) unless a test has put another factory in place.
//
// What an instance does: GetFramesNeeded(n) remembers n and answers how many input frames to pass for n
// output frames (n / stretch through a fractional accumulator, fed more slowly while its output FIFO is
// well filled); ProcessData takes those frames and writes exactly n frames (zeros while the pipeline first
// fills). GetCurrentTimePos counts the input frames taken since Reset. SetHold(true) takes no input until
// the next SetStretchPitchQFactor: what is in the pipeline plays out, then silence. SoundTouch has no
// formant control: the stereo input mode, envelope order and envelope factor are kept, not applied.
//
// Threads: one instance is used by one thread at a time. CreateInstance allocates (the cache calls it on
// the object-manager thread, or on a stretch task when a queue is empty); ProcessData allocates nothing.
// SetStretchPitchQFactor with a changed pitch lets SoundTouch redesign its anti-alias filter, which does.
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
    // The factory CreateInstance goes through; null restores the SoundTouch one. Returns the previous one.
    static Factory setFactory(Factory factory);
    static int createSoundTouchInstance(CElastiqueProV3If*& instance, int blockSize, int channels, float sampleRate,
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
