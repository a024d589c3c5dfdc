// What the interpolators of the automation lane chains share: whether they still produce output in
// this chunk (a ramp running, or events waiting). Audio thread once built.
#pragma once

namespace mvr::core {

class AutomationInterpolator {
public:
    virtual ~AutomationInterpolator() = default;
    virtual bool hasActiveOutput() const = 0;
};

} // namespace mvr::core
