// What a hardware control mapping needs of the node of the parameter it moves: the normalized value,
// the controller's set and step operations, and the touch of a control (which the parameter's model
// object hears of, and which ends the parameter's automation writing in touch mode). A value node that
// can be moved by hardware controls implements it. Audio thread only, but for the link below.
//
// Mapping nodes reach the parameter's node through a counted link that outlives it: when the parameter's
// node leaves the tree it empties the link, so that a mapping still in some control's list moves nothing
// instead of calling a retired node.
#pragma once

#include <atomic>

namespace mvr::core {

class HardwareControlNode;
class HardwareControlledParameter;

class ControlledParameterLink {
public:
    ControlledParameterLink(ControlledParameterLink const&) = delete;
    ControlledParameterLink& operator=(ControlledParameterLink const&) = delete;

    // Null once the parameter's node has left the tree. Audio thread.
    HardwareControlledParameter* get() const { return mTarget.load(std::memory_order_acquire); }

private:
    friend class HardwareControlledParameter;

    explicit ControlledParameterLink(HardwareControlledParameter* target) : mTarget(target) {}

    std::atomic<HardwareControlledParameter*> mTarget;
    // The parameter's node and every mapping node bound to it.
    std::atomic<int> mReferences{1};
};

class HardwareControlledParameter {
public:
    // Object-manager thread: the link is made here, before any mapping node can be bound.
    HardwareControlledParameter();
    HardwareControlledParameter(HardwareControlledParameter const&) = delete;
    HardwareControlledParameter& operator=(HardwareControlledParameter const&) = delete;
    virtual ~HardwareControlledParameter();

    // 0 to 1.
    virtual double getNormalizedValue() const = 0;
    virtual void setNormalizedValueFromController(HardwareControlNode* control, double value) = 0;
    virtual bool isSteppedForController() const = 0;
    virtual void adjustByStepsFromController(int steps, double min, double max, HardwareControlNode* control) = 0;
    // Message 28 to the parameter's model object.
    virtual void beginTouchByController(HardwareControlNode* control) = 0;
    // The recorder's end-of-touch entry when the parameter's track records it, then message 29.
    virtual void endTouchByController(HardwareControlNode* control) = 0;

    // Object-manager thread, while a mapping node is built: one more holder of the link, which gives it
    // back with releaseLink once it is destroyed.
    ControlledParameterLink* acquireLink();
    static void releaseLink(ControlledParameterLink* link);
    // The node leaves the tree (audio thread, as its delete record is applied): every mapping node bound
    // to it moves nothing from then on. Nothing is allocated or freed.
    void releaseControllers();

private:
    ControlledParameterLink* const mLink;
};

} // namespace mvr::core
