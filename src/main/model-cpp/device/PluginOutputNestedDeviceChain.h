// A nested chain fed by one plug-in output or output pair. Its node learns the pair as message 7 on every
// change of "output_indices" from the application. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PluginOutputNestedDeviceChainBase.h"

namespace mvr::core {

class PluginOutputNestedDeviceChain : public PluginOutputNestedDeviceChainBase {
public:
    // Two ints, left and right: (i, i) for one index, the first two for more, (-1, -1) for none.
    static constexpr unsigned int SET_OUTPUT_CHANNELS = 7;

    // A plug-in output chain node.
    EngineObjectNode* doCreateNode() override;
    void doSetOutputIndices(std::vector<int32_t> const& indices) override;
};

} // namespace mvr::core
