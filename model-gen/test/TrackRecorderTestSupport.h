// For the recorder node's tests: a node that keeps the messages it sends to its model object, and note
// events built in one line.
#pragma once

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace recordertest {

class CapturingRecorderNode : public mvr::core::TrackRecorderNode {
public:
    using TrackRecorderNode::TrackRecorderNode;
    struct Message {
        unsigned int id;
        std::unique_ptr<engine::Arguments> arguments;
    };
    std::vector<Message> messages;
    // Off: messages are dropped as they come (the pooled blocks go back at once).
    bool keep = true;

    std::vector<unsigned int> ids() const {
        std::vector<unsigned int> out;
        for (Message const& message : messages)
            out.push_back(message.id);
        return out;
    }
    // The arguments of the last message with this id.
    engine::Arguments const& last(unsigned int id) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->id == id)
                return *it->arguments;
        static engine::Arguments none;
        ADD_FAILURE() << "no message " << id;
        return none;
    }

protected:
    void postMessage(unsigned int message, engine::Arguments* arguments) override {
        if (keep)
            messages.push_back({message, std::unique_ptr<engine::Arguments>(arguments)});
        else
            delete arguments;
    }
};

inline engine::NoteEvent note(int32_t type, int32_t channel, int32_t key, float value = 0.75f, int32_t frame = 0) {
    engine::NoteEvent event;
    event.type = type;
    event.channel = channel;
    event.key = key;
    event.transition.value = value;
    event.time = engine::time_fx1616(frame) << 8;
    return event;
}

} // namespace recordertest
