// The Link library's session object over the engine's time base, the holder the Link component keeps it
// in, and the reference a node holds. Only the files that talk to the session include this header: it
// brings in the library and its network layer.
//
// The session (with its network and timer threads) is made and released on the object-manager thread. A
// node gets its own reference in a message and gives it back through the node manager's deletion ring, so
// the audio thread never ends a session.
#pragma once

#include "src/main/cpp/NodeManager.h"

#include <ableton/Link.hpp>

#include <chrono>
#include <memory>

namespace mvr::core {

class AbletonLinkComponent;

// Host times of the realtime clock (CLOCK_REALTIME) in microseconds: the clock of the engine's block time
// stamps and of MIDI time stamps, so that the session's times and the chunk's share one base.
class LinkRealtimeClock {
public:
    std::chrono::microseconds micros() const;
};

using LinkSession = ableton::BasicLink<LinkRealtimeClock>;

// Whether the network layer's process-wide objects were built (at their process-start step).
bool areLinkNetworkStaticsBuilt();

// One per Link component, made with it; the instance exists while Link is active. Object-manager thread.
struct LinkInstanceHolder {
    explicit LinkInstanceHolder(AbletonLinkComponent* owner) : owner(owner) {}

    AbletonLinkComponent* const owner;
    std::shared_ptr<LinkSession> instance;
};

// A node's reference to the session: made on the object-manager thread, handed over in a message, retired
// by the node (NodeManager::retire) and destroyed on the object-manager thread again.
struct HeldLinkSession final : RetiredBlock {
    explicit HeldLinkSession(std::shared_ptr<LinkSession> held) : instance(std::move(held)) {}

    std::shared_ptr<LinkSession> const instance;
};

} // namespace mvr::core
