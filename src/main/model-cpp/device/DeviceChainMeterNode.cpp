/*
 * Runs the VU meter and the note LED as one processable, so that the chain deals with a single
 * node. init builds a child only when the model has its atom, which is why the later methods test
 * for null. Starting goes from this node to the children and stopping the other way round.
 */
#include "src/main/model-cpp/device/DeviceChainMeterNode.h"

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/analysis/NoteLedAtom.h"
#include "src/main/model-cpp/analysis/NoteLedAtomNode.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"
#include "src/main/model-cpp/device/DeviceChainMeter.h"

namespace mvr::core {

DeviceChainMeterNode::DeviceChainMeterNode(DeviceChainMeter const* meter) : ComponentNode(meter) {}

DeviceChainMeterNode::~DeviceChainMeterNode() = default;

void DeviceChainMeterNode::init() {
    ComponentNode::init();
    auto const* meter = static_cast<DeviceChainMeter const*>(getModelObject());
    if (VuMeterAtom* atom = meter->getVuMeter()) {
        mVuMeter = std::make_unique<VuMeterNode>(atom);
        // The atom is told about a node it did not create itself; ownership stays with the
        // unique_ptr here.
        EngineObject::assignNodeCreatedInPlace(atom, mVuMeter.get());
        mVuMeter->setParentProcessable(this);
    }
    if (NoteLedAtom* atom = meter->getNoteTriggerLed()) {
        mNoteLed = std::make_unique<NoteLedAtomNode>(atom);
        EngineObject::assignNodeCreatedInPlace(atom, mNoteLed.get());
        mNoteLed->setParentProcessable(this);
    }
}

void DeviceChainMeterNode::connectAudioIn(engine::AudioOutport const* outport) {
    if (mVuMeter != nullptr)
        mVuMeter->connectInport(0, outport);
}

void DeviceChainMeterNode::connectNoteIn(engine::EventOutport const* outport) {
    if (mNoteLed != nullptr)
        mNoteLed->connectInport(0, outport);
}

bool DeviceChainMeterNode::validateAudioIn(engine::AudioOutport const* outport) const {
    // Without a VU meter the answer is false even for a null outport, since there is no input to
    // compare.
    return mVuMeter != nullptr && mVuMeter->getInput() == outport;
}

bool DeviceChainMeterNode::validateNoteIn(engine::EventOutport const* outport) const {
    return mNoteLed != nullptr && mNoteLed->getInput() == outport;
}

engine::ProcessableAndProcessFunc DeviceChainMeterNode::chooseProcessFunc(engine::ProcessableOptions*) {
    bool const meterRuns = mVuMeter != nullptr && mVuMeter->getProcessFunc().hasFunction();
    bool const ledRuns = mNoteLed != nullptr && mNoteLed->getProcessFunc().hasFunction();
    // One running child is enough to keep the meter running; it sleeps when both have no function.
    if (!meterRuns && !ledRuns)
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &DeviceChainMeterNode::processf);
}

void DeviceChainMeterNode::startProcessing() {
    ComponentNode::startProcessing();
    if (mVuMeter != nullptr)
        mVuMeter->startProcessing();
    if (mNoteLed != nullptr)
        mNoteLed->startProcessing();
}

void DeviceChainMeterNode::stopProcessing() {
    if (mVuMeter != nullptr) {
        mVuMeter->stopProcessing();
        // Called directly after the meter has stopped, so that a held peak does not outlast the
        // processing.
        mVuMeter->onMessage(VuMeterNode::RESET_PEAK_HOLD, nullptr);
    }
    if (mNoteLed != nullptr)
        mNoteLed->stopProcessing();
    ComponentNode::stopProcessing();
}

// Audio thread.
void DeviceChainMeterNode::processf(engine::Context const* context) {
    // Each child is tested again because one may sleep while the other runs.
    if (mVuMeter != nullptr && mVuMeter->getProcessFunc().hasFunction())
        mVuMeter->process(context);
    if (mNoteLed != nullptr && mNoteLed->getProcessFunc().hasFunction())
        mNoteLed->process(context);
}

} // namespace mvr::core
