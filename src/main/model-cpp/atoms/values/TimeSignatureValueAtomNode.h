// The engine side of the document's time signature. It keeps the signature the model sent (document), the
// one in force (current: the document's, or a launched clip's) and the one it last announced (output),
// and each chunk announces the changes as time-signature events that the transport spreads over the
// chunk's samples. A node with nothing to announce and no automation attached disables itself until a new
// signature, a launched clip or a connection wakes it.
//
// A change from the model is also handed to the track recorder of the master track, so that time-signature
// changes are recorded like any parameter's, and while its automation plays, the automation decides.
//
// Built on the object-manager thread from its atom; audio thread afterwards. The outport and the change
// buffer are sized at construction and never grow; nothing allocates.
#pragma once

#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"

namespace engine {
class BeatTimeTick;
class Context;
} // namespace engine

namespace mvr::core {

class ClipEventNode;
class TimeSignatureValueAtom;
class TrackNode;

class alignas(64) TimeSignatureValueAtomNode : public ValueAtomNode {
public:
    static constexpr unsigned int CAPACITY = 1024;
    static constexpr engine::PortType EVENT_PORT_TYPE = 28;
    // Node to model: value, start time (BeatTime), start measure, start ticks, played by a launcher clip.
    static constexpr unsigned int REPORT_SIGNATURE = 0;

    // One announced change on the outport: its position in the chunk and the signature from there on.
    using Event = engine::TimeSignatureEvent;

    explicit TimeSignatureValueAtomNode(TimeSignatureValueAtom const* atom);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    // The event outport, whatever the index.
    engine::Outport* getOutport(unsigned int /*index*/) override { return &mOutport; }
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
    // The clip launcher started this clip at this tick; its content's time signature may take over.
    void onLaunchClip(engine::Context const* context, engine::time_fx1616 const& position,
                      engine::BeatTimeTick const* tick, ClipEventNode const* clip);
    // The chunk is over and its announcements have been read (the transport, at the end of the chunk),
    // so that nothing reads them again as the next chunk's.
    void clearAnnouncements();

    // The announcements of this chunk, on the outport.
    Event const* getEvents() const { return static_cast<Event const*>(mOutport.getEventBuffer()->getRecord(0)); }
    unsigned int getEventCount() const { return mOutport.getEventBuffer()->getCount(); }
    // The signature in force before the first announcement of this chunk.
    engine::TimeSignature const& getSignatureBeforeAnnouncements() const { return mBeforeAnnouncements; }
    engine::TimeSignature const& getDocumentSignature() const { return mDocument; }
    engine::TimeSignature const& getCurrentSignature() const { return mCurrent; }
    engine::TimeSignature const& getOutputSignature() const { return mOutput; }
    int getTickRate() const { return mCurrent.getTickRate(); }
    int getDenominator() const { return mCurrent.getDenominator(); }
    int getNumerator() const { return mCurrent.getNumerator(); }
    bool isDisabled() const { return mDisabled; }
    // The master track plays the signature's automation, so its recorder records the signature's changes
    // (null: none). Object-manager thread or audio thread, while the node does not process a chunk.
    void setMasterTrackNode(TrackNode* node);
    TrackNode* getMasterTrackNode() const { return mMasterTrackNode; }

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
    // A change to announce: position, signature, flag byte (1: a launched clip's).
    using Change = engine::AutomationEvent<engine::TimeSignature>;

    bool announcesChange(engine::TimeSignature const& next) const;
    void announce(engine::time_fx1616 time, engine::TimeSignature const& signature);
    void setDisabled(bool disabled) { mDisabled = disabled; }
    engine::EventBuffer<Event>* events() { return static_cast<engine::EventBuffer<Event>*>(mOutport.getEventBuffer()); }

    engine::TimeSignature mDocument;
    engine::TimeSignature mCurrent;
    engine::TimeSignature mOutput;
    engine::TimeSignature mBeforeAnnouncements;
    bool mHasChangeList = false;
    engine::EventOutport mOutport{EVENT_PORT_TYPE, CAPACITY};
    engine::EventBuffer<Change> mChanges{int(CAPACITY)};
    TrackNode* mMasterTrackNode = nullptr;
    bool mDisabled = false;
};

} // namespace mvr::core
