// The automation of one parameter, as the automation lanes processor drives it: one or three automation
// sequencers, each fed through its own command outport, whose output the chain turns into the value
// stream of the parameter's value atom node once per chunk (processTimeline). The value atom node owns
// its chain. Built on the object-manager thread; audio thread afterwards. Nothing allocates there.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"

#include <array>
#include <cstdint>

namespace engine {
class Context;
class EventBufferBase;
} // namespace engine

namespace mvr::core {

class EventSequencerProcessor;
class EventTimelineNode;
class ValueAtomNode;

// A RetiredBlock too, so that a replaced chain can go back to the object-manager thread for deletion.
class AutomationLaneSequencerChainBase : public engine::EngineNode, public RetiredBlock {
public:
    // Kinds: decimal, plug-in parameter and MIDI parameter lanes (float), bool, integer or enumeration,
    // time signature.
    enum Kind : int32_t {
        FLOAT_DECIMAL = 0,
        FLOAT_PLUGIN_PARAMETER = 1,
        FLOAT_MIDI_PARAMETER = 2,
        BOOL = 3,
        ENUM = 4,
        TIME_SIGNATURE = 5,
    };
    static constexpr unsigned MAX_SEQUENCERS = 3;
    static constexpr unsigned COMMAND_CAPACITY = 16;
    static constexpr engine::PortType CLIP_EVENT_PORT_TYPE = 22;

    explicit AutomationLaneSequencerChainBase(Kind kind, unsigned sequencers)
        : mKind(kind), mSequencerCount(sequencers) {}
    ~AutomationLaneSequencerChainBase() override = default;

    bool isFloat() const { return mKind <= FLOAT_MIDI_PARAMETER; }
    Kind getKind() const { return mKind; }
    unsigned getSequencerCount() const { return mSequencerCount; }

    // One chunk for the parameter node. Audio thread.
    virtual void processTimeline(engine::Context const* ctx, ValueAtomNode* node) = 0;
    virtual EventSequencerProcessor* getSequencer(unsigned index) = 0;
    // The records sequencer index wrote in this chunk (null for an index outside the chain).
    virtual engine::EventBufferBase const* getSequencerOutput(unsigned index) = 0;
    // Whether interpolator index plays automation now (false for one the chain lacks).
    virtual bool isInterpolatorPlaying(unsigned) const { return false; }

    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override { return {}; }
    void startProcessing() override { mProcessing = true; }
    void stopProcessing() override { mProcessing = false; }
    bool isProcessing() const { return mProcessing; }

    // The command buffer of sequencer index, which the automation lanes processor fills.
    engine::EventBuffer<engine::ClipEvent>* getCommands(unsigned index) {
        return static_cast<engine::EventBuffer<engine::ClipEvent>*>(mCommands[index].getEventBuffer());
    }
    bool isStarted(unsigned index) const { return mStarted[index]; }
    void setStarted(unsigned index, bool started) { mStarted[index] = started; }
    bool isRestartRequested() const { return mRestartRequested; }
    void requestRestart() { mRestartRequested = true; }

    // The event timeline of the lane's arrangement automation (borrowed); null until a lane connects.
    void setArrangementAutomationTimeline(EventTimelineNode* timeline) { mArrangementTimeline = timeline; }
    EventTimelineNode* getArrangementAutomationTimeline() const { return mArrangementTimeline; }

    // The delay of the parameter's audio processing, in samples (audio thread).
    virtual void setProcessingDelay(int32_t samples) { mProcessingDelay = samples; }
    int32_t getProcessingDelay() const { return mProcessingDelay; }
    int32_t getWakeCountdown() const { return mWakeCountdown; }

protected:
    static bool isBusy(engine::Context const* ctx);
    // Automation writing in WRITE mode: while arranger automation is written, every chunk reports the
    // parameter's value (normalised 0..1) to its track's recorder until the recorder records it.
    static void reportValueForWriting(engine::Context const* ctx, ValueAtomNode* node, double normalized,
                                      bool automated);

    Kind mKind;
    unsigned mSequencerCount;
    bool mProcessing = false;
    std::array<engine::EventOutport, MAX_SEQUENCERS> mCommands{
        engine::EventOutport(CLIP_EVENT_PORT_TYPE, COMMAND_CAPACITY),
        engine::EventOutport(CLIP_EVENT_PORT_TYPE, COMMAND_CAPACITY),
        engine::EventOutport(CLIP_EVENT_PORT_TYPE, COMMAND_CAPACITY)};
    std::array<bool, MAX_SEQUENCERS> mStarted{};
    bool mRestartRequested = true;
    int32_t mProcessingDelay = 0;
    int32_t mWakeCountdown = 0;
    EventTimelineNode* mArrangementTimeline = nullptr;
};

// Whether a command stops a sequencer.
inline bool isEventStop(engine::ClipEvent const& event) {
    return event.type == engine::ClipEvent::STOP_CLIP;
}

} // namespace mvr::core
