// What a hardware control mapping needs of the node of the parameter it moves: the normalized value,
// the controller's set and step operations, and the touch of a control (which the parameter's model
// object hears of, and which ends the parameter's automation writing in touch mode). A value node that
// can be moved by hardware controls implements it. Audio thread only.
#pragma once

namespace mvr::core {

class HardwareControlNode;

class HardwareControlledParameter {
public:
    virtual ~HardwareControlledParameter() = default;
    // 0 to 1.
    virtual double getNormalizedValue() const = 0;
    virtual void setNormalizedValueFromController(HardwareControlNode* control, double value) = 0;
    virtual bool isSteppedForController() const = 0;
    virtual void adjustByStepsFromController(int steps, double min, double max, HardwareControlNode* control) = 0;
    // Message 28 to the parameter's model object.
    virtual void beginTouchByController(HardwareControlNode* control) = 0;
    // The recorder's end-of-touch entry when the parameter's track records it, then message 29.
    virtual void endTouchByController(HardwareControlNode* control) = 0;
};

} // namespace mvr::core
