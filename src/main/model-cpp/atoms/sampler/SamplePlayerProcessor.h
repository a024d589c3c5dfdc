// One voice of the sample player atom: takes the resource on inport 0 ("sound"), starts up to eight zones
// per note-on (the zones the resource reports for the note) and renders them with the playback kernels
// (Direct, Grains, Cycles) into a stereo outport, four frames per block frame when the module runs
// oversampled. Every zone player is made with the processor; the audio thread allocates nothing and
// frees nothing: a zone's data held last by a player goes back to the object-manager thread, its prime
// location's work runs on the media queue (a player that changes sample leaves the old stream with a
// pooled job; a leave the queue refused is posted again at the next chunk).
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <cstdint>
#include <random>

namespace engine {
class SampleStream;
class SimpleSamplePrimeLocation;
} // namespace engine

namespace mvr::core {
class SamplerResourceData;
class SingleSampleResourceData;
} // namespace mvr::core

namespace mvr::common_atoms {

enum class LoopMode : int32_t { OFF = 0, LOOP = 1, PING_PONG = 2 };

struct ReadHead {
    engine::SampleTime position = 0;
    engine::SampleTime previous = 0;
    uint8_t backward = 0;
    float rateFactor = 0.0f;
    float weight = 0.0f;
};

// One playing zone. Positions and steps are 32.32 fixed point in frames of the sample file.
struct ZonePlayer {
    ZonePlayer();
    ~ZonePlayer();
    ZonePlayer(ZonePlayer const&) = delete;
    ZonePlayer& operator=(ZonePlayer const&) = delete;

    // Gives the zone back (its playback count lowered, the reference dropped).
    void releaseZone();
    // Unbinds the prime location from its stream and empties its range (a refused leave is done later).
    void unbind();
    engine::SampleStream* stream() const;

    engine::SimpleSamplePrimeLocation* primeLocation;
    engine::SampleTime baseStep = 0;
    mvr::core::SingleSampleResourceData* zone = nullptr; // counted while held
    ReadHead heads[4];
    uint32_t currentHead = 0;
    engine::SampleTime start = 0, end = 0, fadeOutPosition = 0;
    engine::SampleTime loopStart = 0, loopEnd = 0, crossfadeLength = 0;
    int32_t loopMode = 0;
    bool reverse = false;
    bool enteredLoop = false;
    float fileRate = 0.0f;
    double fileRateD = 0.0;
    int32_t fileRateI = 0;
    int32_t playbackMode = 0, fadeMode = 0;
    engine::SampleTime masterPosition = 0, masterStep = 0;
    double speed = 0.0;
    float modulationSemitones = 0.0f;
    double modulationRatio = 1.0;
    int32_t channels = 0;
    bool active = false;
    int32_t key = 0;
    float outputRate = 0.0f;
    float rateRatio = 0.0f;
    double rateRatioD = 0.0;
    float keyPitch = 0.0f, keytrack = 0.0f;
    float amplitude = 0.0f;
    float fadeOutSlope = 0.0f;
    float phase = 0.0f, phaseIncrement = 0.0f;
    float fadeInTarget = 0.0f, fadeInSlope = 0.0f;
    float crossfadeStep = 0.0f;
    bool fadeInActive = false, fadeOutActive = false;
    bool pingPongBackward = false;
    bool oversampled = false;
    float fadeOutTime = 0.0f;
    std::mt19937 random;
};

// A value inport as the kernels read it: the float at frame i is p[i * stride] (stride 0 for a constant).
struct ValueInput {
    float const* p;
    unsigned stride;
    float at(unsigned frame) const { return p[frame * stride]; }
    static ValueInput of(engine::AudioBuffer const* buffer);
};

struct KernelInputs {
    ValueInput transpose, pitch, speed, grainLength, grainJitter, grainRate;
};

class alignas(64) SamplePlayerProcessor : public engine::DynamicPortsProcessor {
public:
    static constexpr unsigned ZONE_PLAYERS = 8;
    enum Inport : unsigned {
        SOUND = 0,
        TRIGGERS = 1,
        TRANSPOSE = 2,
        SELECT = 3,
        START_OFFSET = 4,
        LOOP_START_OFFSET = 5,
        LOOP_LENGTH = 6,
        PLAYBACK_MODE = 7,
        SPEED = 8,
        GRAIN_LENGTH = 9,
        GRAIN_RATE = 10,
        SCRUB = 11,
        PITCH = 12,
        FADE_MODE = 13,
        FADE_IN = 14,
        FADE_OUT = 15,
        GRAIN_JITTER = 16,
    };
    enum Outport : unsigned {
        AUDIO = 0,
        PLAYING = 1,
        POSITION = 2,
        ZONE_INDEX = 3,
        ZONE_PARAMETER_1 = 4,
    };

    SamplePlayerProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    ~SamplePlayerProcessor() override;

    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    void stopProcessing() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // The audio outport holds four frames per block frame, for the oversampled module.
    unsigned int requiredOutportSize(unsigned int outportIndex, unsigned int frames) override;

    void processf(engine::Context const* context);

    ZonePlayer const& zonePlayer(unsigned i) const { return mPlayers[i]; }
    bool isOversampled() const { return mOversampled; }
    bool isPlaying() const { return mPlaying; }

private:
    struct Trigger;
    void noteOn(Trigger const& trigger, engine::Context const* context);
    void startZone(mvr::core::SingleSampleResourceData* data, float level, double p1, double p2, double p3, int index,
                   Trigger const& trigger, engine::Context const* context);
    void refreshZone(ZonePlayer& player, bool scrub, float startOffset, float loopStartOffset, float loopLength);
    bool renderSegment(unsigned from, unsigned to, bool scrub, float* out);
    void setPlaying(bool playing, engine::time_fx1616 time);
    void writeConstant(unsigned outport, float value);

    mvr::core::SamplerResourceData* mResource = nullptr;
    double mSums[3] = {};
    ZonePlayer mPlayers[ZONE_PLAYERS];
    bool mPlaying = false;
    bool mOversampled = false;
    float mZoneIndex = 0.0f;
    unsigned mStarted = 0;
    double mPosition = 0.0;
    double mEngineRate = 0.0;
};

} // namespace mvr::common_atoms
