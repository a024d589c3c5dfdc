// The node of a decimal automation point: its value and the curvature of the ramp that leaves it.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

class DecimalValueEvent;

class DecimalValueEventNode : public EventNode {
public:
    static constexpr unsigned int SET_VALUE = 4;
    static constexpr unsigned int SET_CURVATURE = 6;

    explicit DecimalValueEventNode(DecimalValueEvent const* event);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    double getValue() const { return mValue; }
    double getCurvature() const { return mCurvature; }

private:
    double mValue = 0;
    double mCurvature = 0;
};

} // namespace mvr::core
