#include "src/main/model-cpp/transport/LaunchQuantization.h"

#include "src/main/model-cpp/document/MavroDocumentNode.h"

namespace mvr::core {

bool shouldTrigger(engine::DetailedBeatTime const& d, int32_t quantization) {
    if (quantization == LAUNCH_QUANTIZATION_DEFAULT)
        quantization = MavroDocumentNode::getLaunchQuantization();
    // A document that has not said otherwise launches on the bar.
    if (quantization == LAUNCH_QUANTIZATION_DEFAULT)
        quantization = LAUNCH_QUANTIZATION_BAR;
    bool const onBar = d.getBeat() == 0 && d.getTick() == 0;
    switch (quantization) {
    case LAUNCH_QUANTIZATION_BARS_8:
        return (d.getMeasure() & 7) == 0 && onBar;
    case LAUNCH_QUANTIZATION_BARS_4:
        return (d.getMeasure() & 3) == 0 && onBar;
    case LAUNCH_QUANTIZATION_BARS_2:
        return (d.getMeasure() & 1) == 0 && onBar;
    case LAUNCH_QUANTIZATION_BAR:
        return onBar;
    case LAUNCH_QUANTIZATION_HALF:
        return (d.getBeat() & 1) == 0 && d.getTick() == 0;
    case LAUNCH_QUANTIZATION_QUARTER:
        return d.getTick() == 0;
    case LAUNCH_QUANTIZATION_EIGHT:
        return (d.getTick() & 1) == 0;
    default:
        return true;
    }
}

} // namespace mvr::core
