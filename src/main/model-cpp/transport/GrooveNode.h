// The groove's node: owns the nodes of its six value atoms, runs them first in every chunk and answers
// the transport's questions about shuffle and accents. A groove whose atoms have no nodes answers as a
// switched-off groove. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class BooleanValueAtomNode;
class DecimalValueAtomNode;
class Groove;
class IndexedValueAtomNode;

class alignas(64) GrooveNode : public ComponentNode {
public:
    explicit GrooveNode(Groove const* groove);
    ~GrooveNode() override;

    void init() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // The six value nodes: accent amount, accent phase, accent rate, shuffle amount, shuffle rate, enabled.
    void processf(engine::Context const* context);

    bool isGrooveEnabled() const;
    // 1.0 for rate_1_8, 2.0 for rate_1_16, else 0.
    double getShuffleRate() const;
    // Cycles per quarter note: 0.5 for rate_1_4, 1.0 for rate_1_8, 2.0 for rate_1_16, else 0.
    double getAccentRate() const;
    double getShuffleAmount(int i) const;
    double getAccentPhase(int i) const;
    double getAccentAmount(int i) const;

    static double shuffleRateOf(int ordinal);
    static double accentRateOf(int ordinal);

private:
    Groove const* mGroove;
    DecimalValueAtomNode* mAccentAmount = nullptr;
    DecimalValueAtomNode* mAccentPhase = nullptr;
    IndexedValueAtomNode* mAccentRate = nullptr;
    DecimalValueAtomNode* mShuffleAmount = nullptr;
    IndexedValueAtomNode* mShuffleRate = nullptr;
    BooleanValueAtomNode* mEnabled = nullptr;
};

} // namespace mvr::core
