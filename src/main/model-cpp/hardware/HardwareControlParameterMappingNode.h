// The engine side of one mapping of a continuous hardware control to a parameter: the parameter's node
// and the normalized range the control covers (messages 0 and 1). A mapping node is owned by its
// control's node and acts only when the control moves. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/hardware/HardwareControlledParameter.h"

namespace mvr::core {

class alignas(64) HardwareControlParameterMappingNode : public EngineObjectNode {
public:
    static constexpr unsigned int SET_MIN_NORMALIZED_VALUE = 0;
    static constexpr unsigned int SET_MAX_NORMALIZED_VALUE = 1;

    HardwareControlParameterMappingNode(EngineObject const* mapping, HardwareControlledParameter* parameter, double min,
                                        double max)
        : EngineObjectNode(mapping), mParameter(parameter), mMin(min), mMax(max) {}

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    HardwareControlledParameter* getParameter() const { return mParameter; }
    double getMin() const { return mMin; }
    double getMax() const { return mMax; }
    // The control's touch begins and ends for the parameter (messages 28 and 29 to its model object).
    void parameterTouchBegins(HardwareControlNode* control);
    void parameterTouchEnds(HardwareControlNode* control);

protected:
    HardwareControlledParameter* const mParameter;
    double mMin;
    double mMax;
};

} // namespace mvr::core
