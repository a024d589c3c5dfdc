#pragma once

namespace mvr::core {

class EngineObject;

// Told by the node manager, on the object-manager thread, right before it destroys an engine object whose
// destruction waited for its node to come back from the audio thread.
class DeleteEngineObjectListener {
public:
    virtual ~DeleteEngineObjectListener() = default;

    // Returns whether the listener wants to stay registered; one that answers false is not told again.
    virtual bool willDeleteEngineObject(EngineObject* object) = 0;
};

} // namespace mvr::core
