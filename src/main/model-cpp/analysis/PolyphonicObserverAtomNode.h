// The node of a polyphonic observer: for each active voice up to three values ("dimensions", read when
// the node is made), the first sample of the voice's mono inputs (0.0 unconnected), into its 1540-byte
// record: int32 number of voices written (0 to 128) at 0, then value k of the j-th written voice at
// 4 + (3 j + k) x 4. Its helper's node is embedded and tells it the application's switch as message 0;
// switched off, the voice count in the record becomes 0. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/component/AbstractAtomNode.h"

#include <cstdint>
#include <memory>

namespace engine {
class AudioOutport;
class Context;
} // namespace engine

namespace mvr::core {

class EngineSharedMemoryHelperNode;
class PolyphonicObserverAtom;

class alignas(64) PolyphonicObserverAtomNode final : public AbstractAtomNode {
public:
    static constexpr unsigned int SET_UPDATED_BY_ENGINE = 0;
    static constexpr int MAX_DIMENSIONS = 3;
    static constexpr int MAX_VOICES = 128;
    static constexpr uint64_t RECORD_BYTES = 4 + MAX_DIMENSIONS * MAX_VOICES * 4;

    explicit PolyphonicObserverAtomNode(PolyphonicObserverAtom const* atom);
    ~PolyphonicObserverAtomNode() override;

    unsigned int getNumInPorts() const override { return unsigned(mDimensions); }
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void connectVoiceInport(unsigned int index, unsigned int voice, engine::Outport const* outport) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    int getDimensions() const { return mDimensions; }
    EngineSharedMemoryHelperNode* getHelperNode() const { return mHelper.get(); }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    bool isObserved() const;
    void writeVoiceCount(int32_t count);

    std::unique_ptr<EngineSharedMemoryHelperNode> mHelper;
    int const mDimensions;
    engine::AudioOutport const* mInputs[MAX_DIMENSIONS][MAX_VOICES] = {};
};

} // namespace mvr::core
