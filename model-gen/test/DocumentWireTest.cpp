// The document tree as the application writes it at login, from a class table of its own, read by the
// engine's model; and the engine's writing of that tree read back by the same table. A member that the
// schema lacks, or holds out of order, shows at the first object after it.
#include "model-gen/test/DocumentWire.h"
#include "base/core/Exception.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using pindra::core::ModelObject;

// The engine's model reading the bytes as the document connection does; an empty pointer and the reason
// when it refuses them.
SmartPtr<ModelObject> readByModel(std::vector<unsigned char> const& bytes, std::string& failure) {
    try {
        return modeltest::registeredModel()->readObject(bytes, pindra::core::ReadOptions::ALL_PROPERTIES);
    } catch (std::exception const& e) {
        failure = e.what();
    } catch (base::core::Exception const& e) {
        failure = modeltest::text(e.getMessage());
    }
    return SmartPtr<ModelObject>();
}

void expectBothWays(char const* root) {
    wiretest::Writer writer;
    writer.writeRoot(root);
    std::string failure;
    SmartPtr<ModelObject> read = readByModel(writer.bytes(), failure);
    ASSERT_TRUE(read) << "the model refused the tree: " << failure;
    EXPECT_EQ(wiretest::compareWithModel(read.get(), writer.records()), "");

    std::vector<unsigned char> written;
    read->asByteArray(written, pindra::core::WriteOptions::ALL_PROPERTIES);
    std::vector<wiretest::Record> back;
    ASSERT_EQ(wiretest::readTree(written, back), "");
    EXPECT_EQ(wiretest::compareRecords(writer.records(), back), "");
    EXPECT_EQ(written, writer.bytes());
}

TEST(DocumentWireTest, TheTransportWithEveryAtomAndComponentTravelsBothWays) {
    expectBothWays("transport");
}

TEST(DocumentWireTest, AOneTrackDocumentWithAnAudioClipOutputBusAndRenderQueueTravelsBothWays) {
    expectBothWays("mavro_document");
}

TEST(DocumentWireTest, FileAndSampleReferencesTravelBothWays) {
    expectBothWays("simple_file_reference");
    expectBothWays("sample_reference_handle");
}

TEST(DocumentWireTest, EveryKindOfMappingActionTravelsBothWays) {
    for (char const* action :
         {"invoke_operation_mapping_action", "set_int32_attribute_to_value_mapping_action",
          "set_double_attribute_to_value_mapping_action", "set_bool_attribute_to_value_mapping_action",
          "set_indexed_attribute_to_value_mapping_action", "set_numeric_attribute_to_knob_value_mapping_action",
          "set_enum_attribute_to_knob_value_mapping_action", "set_bool_attribute_to_knob_value_mapping_action"}) {
        SCOPED_TRACE(action);
        expectBothWays(action);
    }
}

TEST(DocumentWireTest, IntegerAtomsTriggerAtomsAndValuesTravelBothWays) {
    for (char const* root : {"integer_value_atom", "trigger_atom", "string_value", "integer_value"}) {
        SCOPED_TRACE(root);
        expectBothWays(root);
    }
}

TEST(DocumentWireTest, EveryObserverScopeSpectrumAndLedTravelsBothWays) {
    for (char const* readout :
         {"int_observer_atom", "boolean_observer_atom", "note_observer_atom", "polyphonic_observer_atom",
          "scope_observer_component", "oscilloscope_atom", "lightweight_oscilloscope_atom",
          "cyclic_buffer_analysis_component", "spectrum_readout_component", "spectrum_analyser_component",
          "vu_meter_atom", "trigger_led_atom", "note_led_atom", "value_led_atom", "gain_change_meter_atom"}) {
        SCOPED_TRACE(readout);
        expectBothWays(readout);
    }
}

TEST(DocumentWireTest, AMemberMissingFromTheBytesIsCaughtAtTheObjectThatHoldsIt) {
    // The application's bytes as a model without the groove's "shuffle_amount" would have them: read
    // into the engine's model, they fail at the groove, the first object whose members shift (the engine refuses the
    // atom that stands where the missing one was expected, or holds the wrong values there).
    wiretest::Writer full;
    full.writeRoot("transport");
    wiretest::Writer lacking("groove.shuffle_amount");
    lacking.writeRoot("transport");
    std::string failure;
    SmartPtr<ModelObject> model = readByModel(lacking.bytes(), failure);
    if (model)
        failure = wiretest::compareWithModel(model.get(), full.records());
    EXPECT_NE(failure.find("groove"), std::string::npos) << failure;
}

} // namespace
