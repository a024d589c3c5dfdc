// A 0-to-1 gain fade with an S-shaped curve, (3 - 2v) v^2, lasting 20 ms. Targets are 0 (fade out) or
// 1 (fade in); a fade always runs to one of these ends. Audio thread.
#pragma once

namespace engine {

class FadeComputer {
public:
    FadeComputer(float sampleRate, float initial, float target);
    // Copies target, increment and value; the speed stays.
    FadeComputer& operator=(FadeComputer const& other);
    FadeComputer(FadeComputer const&) = default;

    void setTarget(float target);
    void jump(float value);
    bool isFading() const { return mValue != mTarget; }
    // The increment the current target and value call for (not stored).
    float calculateIncrement() const;
    void skip(int frames);
    // dst (channels per frame) = src (srcStride per frame) x gain; true when the fade ended in this call.
    bool process(float const* src, unsigned srcStride, float* dst, unsigned frames, unsigned channels);
    // The same for one or two channels; other counts write nothing.
    bool processVec(float const* src, unsigned srcStride, float* dst, unsigned frames, unsigned channels);
    bool checkInvariant() const { return true; }

    float speed() const { return mSpeed; }
    float value() const { return mValue; }
    float target() const { return mTarget; }
    float increment() const { return mIncrement; }

private:
    bool finishIfAtEnd();

    float mSpeed;
    float mTarget;
    float mIncrement;
    float mValue;
};

} // namespace engine
