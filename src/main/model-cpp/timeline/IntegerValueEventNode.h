// The node of an integer automation point: its value. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

#include <cstdint>

namespace mvr::core {

class IntegerValueEvent;

class IntegerValueEventNode : public EventNode {
public:
    static constexpr unsigned int SET_VALUE = 4;

    explicit IntegerValueEventNode(IntegerValueEvent const* event);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    int32_t getValue() const { return mValue; }

private:
    int32_t mValue = {};
};

} // namespace mvr::core
