// The node of a switch automation point: its value. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

class BoolValueEvent;

class BoolValueEventNode : public EventNode {
public:
    static constexpr unsigned int SET_VALUE = 4;

    explicit BoolValueEventNode(BoolValueEvent const* event);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    bool getValue() const { return mValue; }

private:
    bool mValue = {};
};

} // namespace mvr::core
