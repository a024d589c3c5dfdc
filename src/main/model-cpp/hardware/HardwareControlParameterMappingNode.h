// The engine side of one mapping of a continuous hardware control to a parameter: the parameter's node
// and the normalized range the control covers (messages 0 and 1). A mapping node is owned by its
// control's node and acts only when the control moves, and only while the parameter's node is in the
// tree (it reaches it through the parameter's link). Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/hardware/HardwareControlledParameter.h"

namespace mvr::core {

class RelativeHardwareControlParameterMappingNode;

class alignas(64) HardwareControlParameterMappingNode : public EngineObjectNode {
public:
    static constexpr unsigned int SET_MIN_NORMALIZED_VALUE = 0;
    static constexpr unsigned int SET_MAX_NORMALIZED_VALUE = 1;

    // parameter may be null (a mapping whose parameter cannot be moved by a control).
    HardwareControlParameterMappingNode(EngineObject const* mapping, HardwareControlledParameter* parameter, double min,
                                        double max)
        : EngineObjectNode(mapping), mLink(parameter != nullptr ? parameter->acquireLink() : nullptr), mMin(min),
          mMax(max) {}
    ~HardwareControlParameterMappingNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // Null once the parameter's node has left the tree.
    HardwareControlledParameter* getParameter() const { return mLink != nullptr ? mLink->get() : nullptr; }
    double getMin() const { return mMin; }
    double getMax() const { return mMax; }
    // The node as a relative mapping, null for the other kinds: a relative control moves only these, and
    // asks this rather than casting at every movement.
    virtual RelativeHardwareControlParameterMappingNode* asRelativeMapping() { return nullptr; }
    // The control's touch begins and ends for the parameter (messages 28 and 29 to its model object).
    void parameterTouchBegins(HardwareControlNode* control);
    void parameterTouchEnds(HardwareControlNode* control);

protected:
    ControlledParameterLink* const mLink;
    double mMin;
    double mMax;
};

} // namespace mvr::core
