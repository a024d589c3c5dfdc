// A send: taps the strip before or after its fader, scales it by the send amount and offers it as an
// audio source. The pre- or post-fader choice and the alignment delay reach the node as messages.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SendModuleBase.h"

namespace mvr::core {

class SendModule : public SendModuleBase {
public:
    // Model to node.
    static constexpr unsigned int SET_PRE_FADER = 0;
    static constexpr unsigned int SET_OUTPUT_ALIGNMENT_DELAY = 1;

    EngineObjectNode* doCreateNode() override;
    // Each stores when different and sends its message every time.
    void doSetPreFaderResult(bool preFader) override;
    void doSetOutputAlignmentCompensationDelay(int32_t delay) override;
};

} // namespace mvr::core
