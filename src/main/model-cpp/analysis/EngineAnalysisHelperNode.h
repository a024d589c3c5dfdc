// The audio-thread half of an analysis helper: whether the application watches the readout, copied from
// the helper when the node is built and changed by message 0, which the node can pass on to its parent
// processable (the node that produces the readout). Built on the object-manager thread (also embedded in
// another node); audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace mvr::core {

class alignas(64) EngineAnalysisHelperNode : public EngineObjectNode {
public:
    explicit EngineAnalysisHelperNode(EngineObject const* helper);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // Whether the application displays the readout (producers wake up for it).
    bool isObserved() const { return mObserved; }
    void setObserved(bool observed) { mObserved = observed; }
    // The message number under which a change of the watched flag goes on to the parent processable;
    // -1 (the default) keeps it here.
    void setForwardMessage(int message) { mForwardMessage = message; }

private:
    bool mObserved = false;
    int mForwardMessage = -1;
};

} // namespace mvr::core
