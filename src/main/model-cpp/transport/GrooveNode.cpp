/*
 * Gives each groove atom a child node in init, runs those nodes in processf, and answers the
 * getters from their outputs. Decimal values are read per frame from the child's audio buffer,
 * while the two rates arrive as ordinals and are mapped to numbers through fixed tables. A child
 * pointer may stay null, and its getter then answers 0 or false. The getters compute nothing ahead
 * of time, so they reflect the current chunk only once processf has run for it.
 */
#include "src/main/model-cpp/transport/GrooveNode.h"

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtom.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/GrooveAccentAmountValueAtom.h"
#include "src/main/model-cpp/atoms/values/GrooveAccentPhaseValueAtom.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtomNode.h"
#include "model-gen/mavro_core/GrooveAccentRateValueAtomBase.h"
#include "model-gen/mavro_core/GrooveEnabledValueAtomBase.h"
#include "model-gen/mavro_core/GrooveShuffleRateValueAtomBase.h"
#include "model-gen/mavro_core/GrooveShuffleValueAtomBase.h"
#include "src/main/model-cpp/transport/Groove.h"

namespace mvr::core {

namespace {

// Creates an atom's node and makes it ready to run, with the process function configured before
// afterInit. The result is null for a null atom or a node of another type; otherwise the caller
// owns it and must delete it.
template <typename Node>
Node* nodeOf(EngineObject* atom) {
    if (atom == nullptr)
        return nullptr;
    Node* node = dynamic_cast<Node*>(atom->createEngineObjectNode());
    if (node != nullptr) {
        node->configureProcessFunc();
        node->afterInit();
    }
    return node;
}

// A compressed buffer is read at index 0 whatever the frame: i = 37 reads data()[0] there and
// data()[37] otherwise. A negative i also reads the first value. There is no upper check, so i
// must lie within the buffer.
double valueAt(DecimalValueAtomNode const* node, int i) {
    if (node == nullptr)
        return 0.0;
    engine::AudioBuffer const* output = node->getOutput();
    return double(output->isCompressed() || i < 0 ? output->data()[0] : output->data()[i]);
}

} // namespace

GrooveNode::GrooveNode(Groove const* groove) : ComponentNode(groove), mGroove(groove) {}

// Deleting null does nothing, so this also holds for a node whose init never ran or found no
// groove.
GrooveNode::~GrooveNode() {
    delete mAccentAmount;
    delete mAccentPhase;
    delete mAccentRate;
    delete mShuffleAmount;
    delete mShuffleRate;
    delete mEnabled;
}

void GrooveNode::init() {
    ComponentNode::init();
    if (mGroove == nullptr)
        return;
    mAccentAmount = nodeOf<DecimalValueAtomNode>(mGroove->getAccentAmount());
    mAccentPhase = nodeOf<DecimalValueAtomNode>(mGroove->getAccentPhase());
    mAccentRate = nodeOf<IndexedValueAtomNode>(mGroove->getAccentRate());
    mShuffleAmount = nodeOf<DecimalValueAtomNode>(mGroove->getShuffleAmount());
    mShuffleRate = nodeOf<IndexedValueAtomNode>(mGroove->getShuffleRate());
    mEnabled = nodeOf<BooleanValueAtomNode>(mGroove->getEnabled());
}

engine::ProcessableAndProcessFunc GrooveNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &GrooveNode::processf);
}

// The children are called directly from here, so their outputs are fresh as soon as this returns.
void GrooveNode::processf(engine::Context const* context) {
    if (mAccentAmount)
        mAccentAmount->processf(context);
    if (mAccentPhase)
        mAccentPhase->processf(context);
    if (mAccentRate)
        mAccentRate->processf(context);
    if (mShuffleAmount)
        mShuffleAmount->processf(context);
    if (mShuffleRate)
        mShuffleRate->processf(context);
    if (mEnabled)
        mEnabled->processf(context);
}

double GrooveNode::shuffleRateOf(int ordinal) {
    switch (ordinal) {
    case 0:
        return 1.0;
    case 1:
        return 2.0;
    default:
        return 0.0;
    }
}

// These ordinals are shifted by one against shuffleRateOf, because this table starts with a slower
// rate: ordinal 1 gives 1.0 here but 2.0 there. Keep the two tables apart.
double GrooveNode::accentRateOf(int ordinal) {
    switch (ordinal) {
    case 0:
        return 0.5;
    case 1:
        return 1.0;
    case 2:
        return 2.0;
    default:
        return 0.0;
    }
}

bool GrooveNode::isGrooveEnabled() const {
    return mEnabled != nullptr && mEnabled->getValue();
}

// A missing node gives the same 0.0 as an ordinal outside the table, so callers cannot tell the
// two apart.
double GrooveNode::getShuffleRate() const {
    return mShuffleRate ? shuffleRateOf(mShuffleRate->getValue()) : 0.0;
}

double GrooveNode::getAccentRate() const {
    return mAccentRate ? accentRateOf(mAccentRate->getValue()) : 0.0;
}

double GrooveNode::getShuffleAmount(int i) const {
    return valueAt(mShuffleAmount, i);
}

double GrooveNode::getAccentPhase(int i) const {
    return valueAt(mAccentPhase, i);
}

double GrooveNode::getAccentAmount(int i) const {
    return valueAt(mAccentAmount, i);
}

} // namespace mvr::core
