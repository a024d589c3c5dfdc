// The engine side of the document's time signature. It keeps the signature the model sent (document), the
// one in force (current: the document's, or a launched clip's) and the one it last announced (output),
// and each chunk announces the changes as time-signature events that the transport spreads over the
// chunk's samples. A node with nothing to announce and no automation attached disables itself until a new
// signature, a launched clip or a connection wakes it.
//
// Built on the object-manager thread from its atom; audio thread afterwards. Fixed-size event and change
// lists; nothing allocates.
#pragma once

#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/atoms/ValueAtomNode.h"

namespace engine {
class BeatTimeTick;
class Context;
} // namespace engine

namespace mvr::core {

class TimeSignatureValueAtom;
class TrackNode;

class alignas(64) TimeSignatureValueAtomNode : public ValueAtomNode {
public:
    static constexpr unsigned int CAPACITY = 1024;
    // Node to model: value, start time (BeatTime), start measure, start ticks, played by a launcher clip.
    static constexpr unsigned int REPORT_SIGNATURE = 0;

    // One announced change: its position in the chunk and the signature from there on.
    struct Event {
        engine::time_fx1616 time;
        engine::TimeSignature signature;
    };

    explicit TimeSignatureValueAtomNode(TimeSignatureValueAtom const* atom);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    unsigned int getNumInPorts() const override { return 0; }
    unsigned int getNumOutPorts() const override { return 3; }
    engine::PortType getInPortType(unsigned int /*index*/) const override { return engine::PortType(13); }

    void processf(engine::Context const* context);
    // Cause 0 construction, 1 a change from the model, 2 a change while a preset is assigned. An invalid
    // signature is replaced by the default one (4/4, sixteenth ticks) at its start.
    void setCurrentValue(int cause, engine::TimeSignature signature);
    // Automation playback made this signature current (audio thread); whether it differed from the one in
    // force.
    bool setSignatureFromAutomation(engine::TimeSignature signature);
    // The clip launcher started a clip whose time signature is `clipValue` at this tick.
    void onLaunchClip(engine::Context const* context, engine::time_fx1616 position, engine::BeatTimeTick const* tick,
                      int32_t clipValue);

    // The announcements of the last processed chunk.
    Event const* getEvents() const { return mEvents; }
    unsigned int getEventCount() const { return mEventCount; }
    engine::TimeSignature const& getDocumentSignature() const { return mDocument; }
    engine::TimeSignature const& getCurrentSignature() const { return mCurrent; }
    engine::TimeSignature const& getOutputSignature() const { return mOutput; }
    int getTickRate() const { return mCurrent.getTickRate(); }
    int getDenominator() const { return mCurrent.getDenominator(); }
    int getNumerator() const { return mCurrent.getNumerator(); }
    bool isDisabled() const { return mDisabled; }
    void setMasterTrackNode(TrackNode* node) { mMasterTrackNode = node; }

    // The packed word as an unsigned 32-bit integer / (2^32 - 1), in double precision, so that
    // normalizedToInt gives every valid value back.
    static double getNormalizedValue(engine::TimeSignature const& signature);
    // 0 for a negative value or NaN, else min(x, 1) * (2^32 - 1) rounded to nearest, as the packed word.
    static int32_t normalizedToInt(double x);
    void setSharedMemoryModulationValue(engine::TimeSignature const& signature);

    // A time signature is not set from a controller on the audio thread.
    [[noreturn]] void setDocumentValue();
    [[noreturn]] void adjustByStepsFromController();
    [[noreturn]] static void normalizedValueToValue(double normalized);

    // The signature that the model's values give (checked; the default when invalid).
    static engine::TimeSignature checked(engine::TimeSignature const& signature);

private:
    struct Change {
        engine::time_fx1616 time;
        engine::TimeSignature signature;
        uint8_t flag;
    };

    bool announcesChange(engine::TimeSignature const& next) const;
    void announce(engine::time_fx1616 time, engine::TimeSignature const& signature);
    void setDisabled(bool disabled) { mDisabled = disabled; }

    engine::TimeSignature mDocument;
    engine::TimeSignature mCurrent;
    engine::TimeSignature mOutput;
    bool mHasChangeList = false;
    // Attached by automation; none until the automation lanes build it.
    void* mAutomationChain = nullptr;
    Event mEvents[CAPACITY];
    unsigned int mEventCount = 0;
    Change mChanges[CAPACITY];
    unsigned int mChangeCount = 0;
    TrackNode* mMasterTrackNode = nullptr;
    bool mDisabled = false;
};

} // namespace mvr::core
