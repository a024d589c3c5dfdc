// A VU meter: its node measures its input's level into shared memory. The application resets the peak
// hold and changes the channel count here. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/VuMeterAtomBase.h"

namespace mvr::core {

class VuMeterAtom : public VuMeterAtomBase {
public:
    VuMeterAtom() = default;
    ~VuMeterAtom() override;

    // Node message 2 with an empty argument block; without a node the block goes back to its pool.
    void tellEngineToResetPeakHoldValue() override;
    // Node message 3 with the number of channels ("surround_5_1" 0), also when unchanged.
    void doSetChannelCount(ChannelCount* channelCount) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
