#pragma once

namespace pindra::core {

// The kind of a message sent down a tree with ModelObject::sendMessageToDescendants: each kind is one
// static MessageId, and receivers compare the address.
class MessageId {
public:
    constexpr MessageId() noexcept = default;
    MessageId(MessageId const&) = delete;
    MessageId& operator=(MessageId const&) = delete;
};

} // namespace pindra::core
