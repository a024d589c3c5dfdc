// A document with its root node, a hardware controller holding one absolute control, and a direct MIDI
// input mappings container for input 5 whose one mapping sets the control to the data 2 of control
// changes on channel 1. The changes go through the fixture's node manager as the application's edits
// would; the test thread or a test audio thread applies them.
#pragma once

#include "model-gen/mavro_core/AbsoluteHardwareControlClass.h"
#include "model-gen/mavro_core/DirectMidiAbsoluteHardwareControlAdjustmentMappingClass.h"
#include "model-gen/mavro_core/DirectMidiInputMappingsClass.h"
#include "model-gen/mavro_core/HardwareControllerClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/SingleMidiEventValueMatcherClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControl.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlNode.h"
#include "src/main/model-cpp/hardware/DirectMidiAbsoluteHardwareControlAdjustmentMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiInputMappings.h"
#include "src/main/model-cpp/hardware/HardwareController.h"
#include "src/main/model-cpp/hardware/SingleMidiEventValueMatcher.h"
#include "src/main/model-cpp/midi/DirectMidiInputMappingsNode.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace directmiditest {

namespace core = mvr::core;
using base::core::SmartPtr;

// SetUp writes this id into the container and publishes the matchers under it, and TearDown
// withdraws them under it. The node looks its matchers up by input id, so two different ids would
// leave the mapping with nothing to act on.
constexpr int32_t INPUT = 5;

// Packs a message as the status in bits 0 to 7, data 1 (fixed at 7) in bits 8 to 15 and data 2
// from bit 16. controlChange(64) is 0xB0 | 0x700 | 0x400000 = 0x4007B0. data2 is not masked, so it
// must be 0 to 127.
inline int32_t controlChange(int32_t data2) {
    return 0xB0 | 7 << 8 | data2 << 16;
}

// Direct matcher 0 accepts status B0; expression 1 is data 2.
inline SmartPtr<MidiSystem::MidiEventMatchers> statusB0Matchers() {
    using namespace MidiSystem;
    SmartPtr<MidiEventMatchers> matchers(new MidiEventMatchers);
    // The order of these calls fixes the indexes. This test of the status becomes expression 0,
    // and the data 2 expression after it becomes expression 1, which SetUp names as
    // value_expression_index.
    matchers->addEventExpression(MidiEventExpressionRef(
        new EqualsMidiEventExpression(MidiEventExpressionRef(new StatusVariableMidiEventExpression),
                                      MidiEventExpressionRef(new IntLiteralMidiEventExpression(0xB0)))));
    matchers->addEventExpression(MidiEventExpressionRef(new Data2VariableMidiEventExpression));
    // The argument is an expression index, while direct matchers are numbered on their own in the
    // order they are added. Here both numbers happen to be 0.
    EXPECT_TRUE(matchers->addDirectInput(0));
    return matchers;
}

// The definition decides the class of the object and T only how the caller sees it, so the two
// must agree. A failed expectation does not stop the function: the caller then gets a null pointer
// back.
template <typename T>
SmartPtr<T> made(pindra::core::ClassDefinition* definition, int32_t id) {
    SmartPtr<T> object = modeltest::withDefaults<T>(definition, id);
    EXPECT_TRUE(object) << modeltest::text(definition->getName());
    return object;
}

// Writes through initValue because these members refuse an ordinary set once the object exists.
// The cast is unchecked, so name must be an int32 attribute of the owner's class.
inline void initInt(pindra::core::ModelObject* owner, char const* name, int32_t value) {
    static_cast<pindra::core::Int32AttributeDefinition*>(
        owner->getDefinition()->getPropertyDefinition(base::core::String(name)))
        ->initValue(owner, value);
}

class DirectMidiDocumentFixture : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        device = new rootnodetest::RecordingDevice(2);
        engine = std::make_unique<rootnodetest::TestEngine>(device.get());
        document = rootnodetest::newDocument(false);
        // The root node has to exist before the tests add list items, because the nodes of
        // controllers and containers become its children.
        change([&] { document->createEngineObjectNodeHierarchy(); });
        control = made<core::AbsoluteHardwareControl>(core::AbsoluteHardwareControlClass::getInstance(), 21);
        controller = newController(20, control.get());
        auto matcher =
            made<core::SingleMidiEventValueMatcher>(core::SingleMidiEventValueMatcherClass::getInstance(), 32);
        // These three values tie the mapping to statusB0Matchers: direct matcher 0 accepts the
        // event, expression 1 gives its value, and 7 bits make 127 the full scale, so data 2 of 64
        // sets the control to 64/127.
        initInt(matcher.get(), "event_matcher_index", 0);
        initInt(matcher.get(), "value_expression_index", 1);
        initInt(matcher.get(), "value_bit_count", 7);
        auto mapping = made<core::DirectMidiAbsoluteHardwareControlAdjustmentMapping>(
            core::DirectMidiAbsoluteHardwareControlAdjustmentMappingClass::getInstance(), 31);
        modeltest::setOne(mapping.get(), "hardware_control", control.get());
        modeltest::setOne(mapping.get(), "midi_event_value_matcher", matcher.get());
        container = made<core::DirectMidiInputMappings>(core::DirectMidiInputMappingsClass::getInstance(), 30);
        initInt(container.get(), "midi_input_id", INPUT);
        modeltest::addToList(container.get(), "mappings", mapping.get());
        publishDirectMidiInputMatchers(INPUT, statusB0Matchers());
    }
    void TearDown() override {
        // The matchers are withdrawn first and then released, so that none stay published for this
        // input when the next test starts.
        publishDirectMidiInputMatchers(INPUT, nullptr);
        releaseRetiredDirectMidiInputMatchers();
        control = nullptr;
        controller = nullptr;
        container = nullptr;
        // The fixture's own references are already gone, so the document's end takes the rest of
        // the model with it. That happens inside a change, and idle() lets the returned work
        // finish while the engine still exists.
        change([&] { document = nullptr; });
        idle();
        engine.reset();
        NodeChangeFixture::TearDown();
    }

    // A controller holding the control, as reading gives it (its list cannot be edited afterwards).
    static SmartPtr<core::HardwareController> newController(int32_t id, core::HardwareControl* held) {
        auto result = made<core::HardwareController>(core::HardwareControllerClass::getInstance(), id);
        auto* list = core::HardwareControllerClass::getInstance()->getHardwareControlsRelationshipDefinition();
        list->addInitItem(result.get(), list->getFieldPointer(result.get()), held);
        return result;
    }

    // The document's lists changed as the application's edits change them (hooks and references).
    pindra::core::OneToManyRelationshipDefinition* documentList(char const* name) const {
        return static_cast<pindra::core::OneToManyRelationshipDefinition*>(
            document->getDefinition()->getPropertyDefinition(base::core::String(name)));
    }
    // Inserts at index 0 and has to run inside change(), like the other edits here.
    // removeController relies on the controller still being at index 0, so a second controller
    // belongs behind it.
    void addController() { documentList("hardware_controllers")->doAddItem(document.get(), controller.get(), 0); }
    void addContainer() { documentList("direct_midi_input_mappings")->doAddItem(document.get(), container.get(), 0); }
    void removeController() {
        documentList("hardware_controllers")->doRemoveItem(document.get(), controller.get(), 0, true);
    }

    // Null until the change that adds the container has been applied. The container keeps its node
    // while it stays in the document, so a test may hold this pointer across changes to the
    // controllers.
    core::DirectMidiInputMappingsNode* containerNode() const {
        return static_cast<core::DirectMidiInputMappingsNode*>(container->getNode());
    }
    // Ask again after a change to the controllers: the control's node goes with its controller's
    // node, and a new controller brings a new one.
    core::AbsoluteHardwareControlNode* controlNode() const {
        return dynamic_cast<core::AbsoluteHardwareControlNode*>(control->getNode());
    }
    // One audio block's batch on the container's node.
    static void block(core::DirectMidiInputMappingsNode* node, int32_t data2) {
        // An absolute mapping only remembers the value here. The control moves when the batch is
        // finished, so without the second call the value would stay pending.
        node->processMidiEvent(engine::MidiEvent{0, controlChange(data2)});
        node->finishedProcessingMidiEvents();
    }

    // The engine is built on the raw device pointer. Members are destroyed in reverse order of
    // declaration, so the device has to stay above the engine.
    SmartPtr<rootnodetest::RecordingDevice> device;
    std::unique_ptr<rootnodetest::TestEngine> engine;
    SmartPtr<core::MavroDocument> document;
    // This reference keeps the control alive after its controller has left the document, which
    // lets a test check that its node is gone and put it into another controller.
    SmartPtr<core::AbsoluteHardwareControl> control;
    SmartPtr<core::HardwareController> controller;
    SmartPtr<core::DirectMidiInputMappings> container;
};

} // namespace directmiditest
