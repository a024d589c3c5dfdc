// The engine's half of a drum device's pads: a container of nested device chains whose chokes (pairs of a
// source key and a destination key) reach its node as one sorted list, message 2. Every change of the
// chokes (addition, removal, clearing, and a listed choke's keys, through DrumChoke) sends a fresh list,
// so the node never chokes from a stale one. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/DrumPadsBase.h"
#include "src/main/cpp/NodeManager.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace mvr::core {

// The choke pairs (source key, destination key), ascending by source then destination; equal pairs stay.
// A block the node can hand back to the object-manager thread when it replaces it.
struct ChokeTargets final : RetiredBlock {
    std::vector<std::pair<uint8_t, uint8_t>> pairs;
};

class DrumPads : public DrumPadsBase {
public:
    DrumPads() = default;
    ~DrumPads() override = default;

    EngineObjectNode* doCreateNode() override;
    // Messages of the node are ignored.
    void onMessage(unsigned int, engine::Arguments const*) override {}

    void doAddChoke(DrumChoke* choke, uint64_t index) override;
    void doRemoveChoke(DrumChoke* choke, uint64_t index, bool deleted) override;
    void doClearChokes() override;

    // A new list from "chokes" in list order; a choke with a key outside 0 to 127 is left out (with a line
    // on standard error) rather than kept by its low 8 bits, which would choke another pad.
    ChokeTargets* computeChokeTargets() const;
    // Sends the list as message 2 without changing the model.
    void updateChokeTargets();
};

} // namespace mvr::core
