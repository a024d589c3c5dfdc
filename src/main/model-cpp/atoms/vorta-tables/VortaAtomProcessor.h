// The per-voice processor of the vorta atom: it owns one copy of the compiled component and calls its
// process function once per chunk with pointers to its audio buffers and records of its event ports (the
// calling convention of vorta::ComponentInterface). Unconnected audio inputs read a shared block of zeros
// and are flagged constant; outputs the code reports constant become compressed buffers; the result keeps
// the node awake (0), lets it sleep (1) or leaves it (2). Without a component, or with one built for
// another sample rate or block size, it has no process function.
//
// Messages 1 and 2 begin and end recording an execution test case: every processed block's inputs and
// outputs, port by port, the component reset to its first state when the recording starts.
//
// Built on the object-manager thread (event outputs reserved there, so that growing them on the audio
// thread is rare); the swap of its component, start, stop and processing run on the audio thread and
// allocate nothing except when compiled code grows an event output or a test case is being recorded (the
// records are model objects made there). The copy it gives up goes back to the object-manager thread in
// the block that brought the new one; a dropped test case goes back through the node manager's ring.
#pragma once

#include "app/vorta/src/main/cpp/ComponentInterface.h"
#include "app/vorta/src/main/cpp/model/ExecutionTestCase.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Processor.h"

#include <atomic>
#include <cstdint>

namespace engine {
class AudioOutport;
class EventInport;
} // namespace engine

namespace mvr::common_atoms {

class VortaAtomNode;

class VortaAtomProcessor : public engine::DynamicPortsProcessor {
public:
    static constexpr unsigned int SET_COMPONENT_MESSAGE = 0;
    static constexpr unsigned int BEGIN_RECORD_MESSAGE = 1;
    static constexpr unsigned int END_RECORD_MESSAGE = 2;

    // The most ports of each kind a component may have here (the constant masks are 64 bits wide).
    static constexpr size_t MAX_AUDIO_PORTS = 64;
    static constexpr size_t MAX_EVENT_PORTS = 64;
    // Room every event output has before the first chunk.
    static constexpr uint32_t RESERVED_OUTPUT_EVENTS = 256;

    VortaAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    ~VortaAtomProcessor() override;

    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void startProcessing() override;
    void stopProcessing() override;

    // Exchanges the processor's copy with `component` (which then holds the old one), gives value outputs
    // their first values and re-chooses the process function.
    void swapComponentInterface(base::core::SmartPtr<vorta::ComponentInterface>& component);
    vorta::ComponentInterface* getComponentInterface() const { return mInterface.get(); }
    // Whether compiled code failed an assertion: the processor is silent until new code arrives.
    bool hasFailed() const { return mFailed; }
    void setNode(VortaAtomNode* node) { mNode = node; }

    void prepareOutEvents(vorta::ComponentInterface::EventPort* records);
    void commitOutEvents(vorta::ComponentInterface::EventPort const* records);
    // Called by compiled code: doubles the output's room (the one allocation on the audio thread).
    static void* growEventBuffer(vorta::ComponentInterface::EventPort* record);
    static long getEventBufferGrowthCount();

    // Audio thread.
    void processf(engine::Context const* context);

    // Recording (audio thread): begin drops any case being recorded and starts a new one at block 0; end
    // drops it.
    void beginRecord();
    void endRecord();
    // The case being recorded (null when not recording) and the index of the block it records next (-1).
    vorta_test::ExecutionTestCase* getRecordedTestCase() const;
    int32_t getRecordedBlock() const { return mRecordedBlock; }

private:
    // A case on its way back to the object-manager thread, where it is released.
    struct RecordedTestCase final : mvr::core::RetiredBlock {
        base::core::SmartPtr<vorta_test::ExecutionTestCase> testCase;
    };

    void dropRecording();
    void recordInputs(vorta::ComponentInterface::ProcessContext const& call, size_t audioIn, size_t eventIn);
    void recordOutputs(vorta::ComponentInterface::ProcessContext const& call, size_t audioOut);
    // Whether the component's rate and block size are this chunk's.
    bool matches(engine::Context const* context) const;
    // The ports the component's lists name, looked up once per component (the processor's ports stay).
    void mapPorts();

    engine::AudioOutport* mAudioOutputs[MAX_AUDIO_PORTS] = {};
    engine::EventInport const* mEventInputs[MAX_EVENT_PORTS] = {};
    size_t mAudioOutputCount = 0;
    size_t mEventInputCount = 0;

    base::core::SmartPtr<vorta::ComponentInterface> mInterface;
    VortaAtomNode* mNode = nullptr;
    RecordedTestCase* mRecording = nullptr;
    // Set when compiled code failed one of its assertions; cleared by new code.
    bool mFailed = false;
    int32_t mRecordedBlock = -1;
    static std::atomic<long> sGrowthCount;
};

} // namespace mvr::common_atoms
