// What a hardware control mapping needs of the node of the parameter it moves: the normalized value,
// the controller's set and step operations, and the node whose model object hears of touches. A value
// node that can be moved by hardware controls implements it. Audio thread only.
#pragma once

namespace mvr::core {

class EngineObjectNode;
class HardwareControlNode;

class HardwareControlledParameter {
public:
    virtual ~HardwareControlledParameter() = default;
    // 0 to 1.
    virtual double getNormalizedValue() const = 0;
    virtual void setNormalizedValueFromController(HardwareControlNode* control, double value) = 0;
    virtual bool isSteppedForController() const = 0;
    virtual void adjustByStepsFromController(int steps, double min, double max, HardwareControlNode* control) = 0;
    // The node whose model object takes the touch messages.
    virtual EngineObjectNode* getControlledNode() = 0;
};

} // namespace mvr::core
