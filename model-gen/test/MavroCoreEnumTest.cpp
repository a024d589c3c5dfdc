/*
 * Checks how enumeration values of the mavro_core model travel as four-byte ordinals and how they
 * are found by name and by position. In the first test a table drives the work: each row's bytes
 * are read into an EnumSlot, the stored value is compared with the expected constant, and the slot
 * is written out again to the same bytes. Rows without a value must raise
 * UnknownEnumValueException and leave the slot empty. The second test looks values up by exact
 * name, checks the default and the last value, and compares constants with plain integers. Both
 * tests go through registeredModel() before they use a definition.
 */
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/ClipAutomationSelector.h"
#include "model-gen/mavro_core/ControlChangeMappingMode.h"
#include "model-gen/mavro_core/DeviceColorTint.h"
#include "model-gen/mavro_core/DeviceColorTintDefinition.h"
#include "model-gen/mavro_core/FftOrder.h"
#include "model-gen/mavro_core/FollowAction.h"
#include "model-gen/mavro_core/LaunchMode.h"
#include "model-gen/mavro_core/LaunchQuantization.h"
#include "model-gen/mavro_core/NumericDomain.h"
#include "model-gen/mavro_core/NumericUnit.h"
#include "model-gen/mavro_core/Oversampling.h"
#include "model-gen/mavro_core/QuantizeGrid.h"
#include "model-gen/mavro_core/QuantizeGridSubdivision.h"
#include "model-gen/mavro_core/SampleBitDepth.h"
#include "model-gen/mavro_core/SliceInPlaceMode.h"
#include "model-gen/mavro_core/SvfFilterType.h"
#include "model-gen/mavro_core/SvfFilterTypeDefinition.h"
#include "model-gen/mavro_core/TimelineGrid.h"
#include "model-gen/mavro_core/TimelineGridDefinition.h"
#include "model-gen/mavro_core/WarpMode.h"
#include "model-gen/mavro_core/WindowFunction.h"
#include "model-gen/mavro_core/WindowFunctionDefinition.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/CompactBinaryObjectOutput.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/Member.h"
#include "pindra/core/Model.h"
#include "pindra/core/UnknownEnumValueException.h"
#include "pindra/io/TypeIdentifier.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::EnumDefinition;
using pindra::core::EnumValue;
using namespace mvr::core;

using modeltest::registeredModel;
using modeltest::text;

// An enumeration attribute of no particular class: reads and writes go through the framework's
// enumeration attribute code exactly as they do for a member of a generated class.
class EnumSlot : public pindra::core::EnumAttributeDefinition {
public:
    // The definition is kept as a bare pointer and is not owned, so it has to outlive the slot.
    explicit EnumSlot(EnumDefinition* enumeration)
        : EnumAttributeDefinition(String("slot"), 1, false), mEnumeration(enumeration) {}
    pindra::core::ClassDefinition* getDeclaringClass() const override { return nullptr; }
    SmartPtr<pindra::core::Member> getMember(pindra::core::ModelObject const*) const override { return nullptr; }
    EnumDefinition* getEnumDefinition() const override { return mEnumeration; }
    // The object argument is ignored here and in initValue(): the slot holds one value for itself,
    // not one per object. That is what lets the tests pass null wherever a model object is
    // expected.
    base::core::Object* getValue(pindra::core::ModelObject const*) const override { return mValue; }
    void initValue(pindra::core::ModelObject*, EnumValue* value) const override { mValue = value; }

    // Mutable because initValue() is const in the base class and still has to store here. It
    // starts as null, so a null after a read means that nothing was stored.
    mutable EnumValue* mValue = nullptr;

private:
    EnumDefinition* mEnumeration;
};

using Wire = std::array<unsigned char, 4>;

// Reads the four bytes into the slot.
void readInto(EnumSlot* slot, Wire const& wire) {
    // The stream is given a pointer to this local vector, so the vector is declared first and is
    // destroyed last, after the stream and the input that use it.
    std::vector<unsigned char> bytes(wire.begin(), wire.end());
    // BIG has to agree with be(): the bytes 00 00 03 E8 read as 1000 only with the most
    // significant byte first.
    SmartPtr<base::core::VectorInputStream> stream(new base::core::VectorInputStream(&bytes, base::core::BIG));
    SmartPtr<pindra::core::CompactBinaryObjectInput> input(
        new pindra::core::CompactBinaryObjectInput(stream.get(), registeredModel(), nullptr));
    // An ordinal the enumeration does not know leaves this call as an exception. It is not caught
    // here, because the test wants to inspect it.
    slot->readIntoObject(input.get(), nullptr, nullptr, &pindra::io::gInt32, nullptr);
}

// Writes the slot's present value and returns the bytes. Unlike the reader, the output stream is
// told no byte order, so comparing the result with the wire bytes also fixes the order the writer
// uses by default. Nothing is flushed, so writeValue() must have delivered its bytes by the time
// it returns.
std::vector<unsigned char> written(EnumSlot* slot) {
    std::vector<unsigned char> bytes;
    SmartPtr<base::core::VectorOutputStream> stream(new base::core::VectorOutputStream(&bytes));
    SmartPtr<pindra::core::CompactBinaryObjectOutput> output(new pindra::core::CompactBinaryObjectOutput(stream.get()));
    slot->writeValue(nullptr, nullptr, output.get(), nullptr);
    return bytes;
}

struct EnumCase {
    // Given without the module prefix, which the test adds both for the lookup and for the check
    // of getEnumName().
    char const* enumeration; // the name within "mavro_core"
    Wire wire;               // the ordinal as it travels
    EnumValue* value;        // null: the ordinal is refused
    char const* name;        // the value's persistent name
    int64_t index;           // its place in the definition order
};

// An ordinal in the wire's byte order, most significant byte first.
constexpr Wire be(int32_t ordinal) {
    // The shifts work on an unsigned copy so that a negative ordinal keeps its two's complement
    // bits: -1 becomes FF FF FF FF. Each cast to unsigned char keeps the low eight bits, so 1000
    // gives 00 00 03 E8.
    auto v = static_cast<uint32_t>(ordinal);
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

} // namespace

TEST(MavroCoreEnum, OrdinalsReadAndWriteAsTheyTravelAndUnknownOnesAreRefused) {
    // All bits set is -1. Two enumerations below accept it and follow_action refuses it, so the
    // outcome depends on the declared values and not on the sign.
    Wire const minusOne = {0xFF, 0xFF, 0xFF, 0xFF};
    // Ordinal and index are separate numbers. In window_function ordinal 1 is not used, so ordinal
    // 2 stands at index 1 and ordinal 34 at index 33; in svf_filter_type ordinal 13 comes first.
    // Refused rows cover gaps between valid ordinals, such as 9 and 10 between 8 and 12, as well
    // as numbers just past the end, such as 35. A simple range check would therefore not pass.
    EnumCase const cases[] = {
        // Values, units, devices and signal processing.
        {"window_function", be(0), WindowFunction::RECTANGULAR, "Rectangular", 0},
        {"window_function", be(1), nullptr, nullptr, -1},
        {"window_function", be(2), WindowFunction::BARTLETT, "Bartlett", 1},
        {"window_function", be(9), WindowFunction::KASIER3, "Kasier3", 8},
        {"window_function", be(12), WindowFunction::BLACKMANNHARRIS, "BlackmannHarris", 11},
        {"window_function", be(25), WindowFunction::FTSRS, "FTSRS", 24},
        {"window_function", be(34), WindowFunction::HFT248D, "HFT248D", 33},
        {"window_function", be(35), nullptr, nullptr, -1},
        {"svf_filter_type", be(13), SvfFilterType::BYPASS, "bypass", 0},
        {"svf_filter_type", be(8), SvfFilterType::LOWPASS24, "lowpass24", 2},
        {"svf_filter_type", be(12), SvfFilterType::BANDPASS12, "bandpass12", 6},
        {"svf_filter_type", be(9), nullptr, nullptr, -1},
        {"svf_filter_type", be(10), nullptr, nullptr, -1},
        {"fft_order", be(0), FftOrder::PARENT, "parent", 0},
        {"fft_order", be(10), FftOrder::K1024, "k1024", 5},
        {"fft_order", be(16), FftOrder::K65536, "k65536", 11},
        {"fft_order", be(5), nullptr, nullptr, -1},
        {"fft_order", be(1), nullptr, nullptr, -1},
        {"numeric_unit", {0x00, 0x00, 0x00, 0x10}, NumericUnit::PERCENTAGE_OF_RANGE, "percentage_of_range", 2},
        {"numeric_unit", be(17), NumericUnit::MODULE_SEMITONES, "module_semitones", 7},
        {"numeric_unit", be(2), NumericUnit::DECIBEL, "decibel", 3},
        {"numeric_unit", be(18), nullptr, nullptr, -1},
        {"numeric_domain", be(7), NumericDomain::LOG, "log", 3},
        {"numeric_domain", be(3), NumericDomain::LOG10, "log10", 4},
        {"device_color_tint", be(1), DeviceColorTint::CUSTOM, "custom", 4},
        {"device_color_tint", be(2), DeviceColorTint::FUTURE, "future", 1},
        {"oversampling", be(2), Oversampling::OS4X, "OS4X", 2},
        {"control_change_mapping_mode", be(4), ControlChangeMappingMode::RELATIVE_2S_COMPLIMENT,
         "relative_2s_compliment", 4},
        // Audio, warping, slicing, recording and rendering.
        {"audio_bus_type", minusOne, AudioBusType::UNSUPPORTED, "unsupported", 0},
        {"audio_bus_type", be(1), AudioBusType::STEREO, "stereo", 2},
        {"audio_bus_type", be(2), nullptr, nullptr, -1},
        {"warp_mode", be(2), WarpMode::REPITCH, "repitch", 4},
        {"warp_mode", be(4), WarpMode::STRETCH_SUBBANDS_24, "stretch_subbands_24", 3},
        {"warp_mode", be(13), WarpMode::ELASTIQUE_SOLO, "elastique_solo", 12},
        {"warp_mode", be(9), nullptr, nullptr, -1},
        {"slice_in_place_mode", {0x00, 0x00, 0x03, 0xE8}, SliceInPlaceMode::BEAT_MARKER, "beat_marker", 8},
        {"slice_in_place_mode", be(1001), SliceInPlaceMode::ONSET, "onset", 9},
        {"slice_in_place_mode", be(128), SliceInPlaceMode::HUNDRED_TWENTY_EIGHTH, "hundred_twenty_eighth", 7},
        {"slice_in_place_mode", be(0), nullptr, nullptr, -1},
        {"quantize_grid_subdivision", be(3), QuantizeGridSubdivision::TRIPLET, "triplet", 1},
        {"quantize_grid_subdivision", be(2), nullptr, nullptr, -1},
        {"quantize_grid_subdivision", be(0), nullptr, nullptr, -1},
        {"sample_bit_depth", be(2), SampleBitDepth::FLOAT32, "float32", 2},
        // Transport, launcher, automation, notes and grids.
        {"launch_mode", be(1), LaunchMode::CONTINUE_WITH_QUANTIZATION, "continue_with_quantization", 2},
        {"launch_mode", be(2), LaunchMode::CONTINUE_IMMEDIATELY, "continue_immediately", 1},
        {"clip_automation_selector", be(1), ClipAutomationSelector::ABSOLUTE, "absolute", 0},
        {"clip_automation_selector", be(0), nullptr, nullptr, -1},
        {"timeline_grid", minusOne, TimelineGrid::NONE, "none", 0},
        {"timeline_grid", be(0), TimelineGrid::SMART, "smart", 1},
        {"timeline_grid", be(96), TimelineGrid::NINETY_SIXTH, "ninety_sixth", 13},
        {"timeline_grid", be(48), TimelineGrid::FOURTY_EIGHTH, "fourty_eighth", 11},
        {"timeline_grid", be(1), nullptr, nullptr, -1},
        {"timeline_grid", be(5), nullptr, nullptr, -1},
        {"quantize_grid",
         {0x00, 0x00, 0x01, 0x00},
         QuantizeGrid::TWO_HUNDRED_FIFTY_SIXTH,
         "two_hundred_fifty_sixth",
         7},
        {"quantize_grid", be(3), nullptr, nullptr, -1},
        {"quantize_grid", be(2), QuantizeGrid::HALFS, "halfs", 0},
        {"quantize_grid", be(1), nullptr, nullptr, -1},
        {"quantize_grid", be(0), nullptr, nullptr, -1},
        {"launch_quantization", be(2), LaunchQuantization::BARS_8, "bars_8", 2},
        {"follow_action", be(0), FollowAction::STOP, "stop", 0},
        {"follow_action", be(20), FollowAction::PLAY_RANDOM_IN_OTHER_BLOCK, "play_random_in_other_block", 20},
        {"follow_action", be(21), nullptr, nullptr, -1},
        {"follow_action", minusOne, nullptr, nullptr, -1},
    };
    for (EnumCase const& c : cases) {
        // Names the row in every failure message. std::to_string prints each byte as a decimal
        // number, so 1000 appears as "0 0 3 232".
        std::string const where = std::string(c.enumeration) + " ordinal bytes " + std::to_string(c.wire[0]) + " " +
                                  std::to_string(c.wire[1]) + " " + std::to_string(c.wire[2]) + " " +
                                  std::to_string(c.wire[3]);
        EnumDefinition* enumeration =
            registeredModel()->getEnumDefinition(String(("mavro_core." + std::string(c.enumeration)).c_str()));
        // Fatal, because the pointer is dereferenced further down. It ends the whole test, so the
        // rows after a missing enumeration are not run.
        ASSERT_NE(enumeration, nullptr) << where;
        // A new slot for each row, so that a value stored by an earlier row cannot hide a read
        // that stored nothing.
        SmartPtr<EnumSlot> slot(new EnumSlot(enumeration));
        // Rebuilt from the bytes because some rows spell them out instead of calling be(). Each
        // byte is widened to uint32_t before the shift, since 0xFF shifted by 24 does not fit a
        // signed int. 00 00 01 00 gives 256 and FF FF FF FF gives -1.
        auto const ordinal = static_cast<int32_t>(uint32_t(c.wire[0]) << 24 | uint32_t(c.wire[1]) << 16 |
                                                  uint32_t(c.wire[2]) << 8 | uint32_t(c.wire[3]));
        bool refused = false;
        try {
            // Only UnknownEnumValueException counts as a refusal; an exception of another type is
            // not caught here and fails the test.
            readInto(slot.get(), c.wire);
        } catch (pindra::core::UnknownEnumValueException const& e) {
            refused = true;
            EXPECT_EQ(text(e.getMessage()), "Unknown enum value") << where;
            EXPECT_EQ(e.getId(), ordinal) << where;
            // Compared by pointer: the exception must name the very attribute that was being read.
            EXPECT_EQ(e.getPropertyDefinition(), slot.get()) << where;
        }
        // A refused row ends here, as the checks below dereference a value it does not have.
        if (!c.value) {
            EXPECT_TRUE(refused) << where << ": accepted";
            EXPECT_EQ(slot->mValue, nullptr) << where << ": stored although refused";
            continue;
        }
        EXPECT_FALSE(refused) << where;
        // Pointer equality: the read must yield the shared constant itself, not an equal copy.
        EXPECT_EQ(slot->mValue, c.value) << where;
        EXPECT_EQ(text(c.value->getName()), c.name) << where;
        EXPECT_EQ(c.value->getId(), ordinal) << where;
        EXPECT_EQ(text(c.value->getEnumName()), "mavro_core." + std::string(c.enumeration)) << where;
        // getId() is the ordinal within the enumeration, while getEnumId() is the number of the
        // enumeration as a whole.
        EXPECT_EQ(c.value->getEnumId(), enumeration->getId()) << where;
        // The cast turns a negative index into a huge one, so this single comparison guards both
        // ends before the index is used.
        ASSERT_LT(static_cast<uint64_t>(c.index), enumeration->getValueDefinitionCount()) << where;
        EXPECT_EQ(enumeration->getValueDefinitionAt(static_cast<uint64_t>(c.index))->getEnumValue(), c.value) << where;
        // Closes the round trip: the value just read must produce the bytes it came from.
        EXPECT_EQ(written(slot.get()), std::vector<unsigned char>(c.wire.begin(), c.wire.end())) << where;
    }
}

TEST(MavroCoreEnum, ValueNamesAreLookedUpExactlyAsTheyAreSpelt) {
    // Called for its effect, so that the model is registered before the definitions are used
    // through getInstance().
    registeredModel();
    WindowFunctionDefinition* windows = WindowFunctionDefinition::getInstance();
    // The ordinals reach 34 too, but start at 0 and skip 1, which again makes 34 values.
    ASSERT_EQ(windows->getValueDefinitionCount(), 34u);
    struct Lookup {
        char const* name;
        EnumValue* value;                      // null: no value of that name
        EnumDefinition* enumeration = nullptr; // null: the window functions
    };
    // The persistent names keep their capitals and their misspellings.
    Lookup const lookups[] = {
        {"Kasier3", WindowFunction::KASIER3},
        {"BlackmannHarris", WindowFunction::BLACKMANNHARRIS},
        {"FTSRS", WindowFunction::FTSRS},
        {"HFT248D", WindowFunction::HFT248D},
        {"kasier3", nullptr},
        {"KASIER3", nullptr},
        {"Kaiser3", nullptr},
        {"BlackmanHarris", nullptr},
        {"rectangular", nullptr},
        {"", nullptr},
        {"halfs", TimelineGrid::HALFS, TimelineGridDefinition::getInstance()},
        {"halves", nullptr, TimelineGridDefinition::getInstance()},
    };
    for (Lookup const& lookup : lookups) {
        EnumDefinition* enumeration = lookup.enumeration ? lookup.enumeration : windows;
        // An unknown name gives a null definition and not an exception. Mapping that to a null
        // value lets rows with and without a match share one comparison.
        auto* found = enumeration->getValueDefinitionWithName(String(lookup.name));
        EXPECT_EQ(found ? found->getEnumValue() : nullptr, lookup.value) << lookup.name;
    }
    // An attribute without a default starts at the first value in definition order, whatever its ordinal;
    // walked by index, the values end with the last one declared.
    struct Ends {
        // A null first or last leaves out that check, so each enumeration is tested at one end
        // only.
        EnumDefinition* enumeration;
        EnumValue* first;
        EnumValue* last;
    };
    for (Ends const& ends : {Ends{SvfFilterTypeDefinition::getInstance(), SvfFilterType::BYPASS, nullptr},
                             Ends{DeviceColorTintDefinition::getInstance(), nullptr, DeviceColorTint::CUSTOM}}) {
        SCOPED_TRACE(text(ends.enumeration->getName()));
        uint64_t const count = ends.enumeration->getValueDefinitionCount();
        // Needed for count - 1 below, which is unsigned and would wrap to a huge index if the
        // count were zero.
        ASSERT_GT(count, 0u);
        if (ends.first) {
            SmartPtr<EnumSlot> slot(new EnumSlot(ends.enumeration));
            // The default arrives in the slot through initValue(). For svf_filter_type it must be
            // BYPASS, at index 0, although its ordinal 13 is larger than the 8 of LOWPASS24 at
            // index 2.
            slot->initWithDefaultInitialValue(nullptr);
            EXPECT_EQ(slot->mValue, ends.first);
        }
        if (ends.last) {
            // The last value need not have the largest ordinal: CUSTOM is at index 4 with ordinal
            // 1, while FUTURE is at index 1 with ordinal 2.
            EXPECT_EQ(ends.enumeration->getValueDefinitionAt(count - 1)->getEnumValue(), ends.last);
        }
    }
    EXPECT_EQ(SvfFilterType::BYPASS->get(), 13);
    // get() is the ordinal the constant travels as; the plain types hold the same numbers.
    EXPECT_EQ(FftOrder::K1024->get(), 10);
    EXPECT_EQ(FftOrder::PARENT->get(), 0);
    EXPECT_EQ(Oversampling::OS4X->get(), 2);
    EXPECT_EQ(SampleBitDepth::FLOAT32->get(), 2);
    EXPECT_EQ(AudioBusType::UNSUPPORTED->get(), -1);
    // The plain enum must carry the ordinal, which is 2 for REPITCH, and not the position, which
    // is 4.
    EXPECT_EQ(static_cast<int32_t>(WarpModeEnum::REPITCH), WarpMode::REPITCH->get());
    EXPECT_EQ(static_cast<int32_t>(WindowFunctionEnum::BARTLETT), 2);
    EXPECT_EQ(static_cast<int32_t>(ClipAutomationSelectorEnum::ABSOLUTE), 1);
    // asString() gives the persistent name, with its own capitals, and not the spelling of the C++
    // constant.
    EXPECT_EQ(text(WindowFunction::KASIER3->asString()), "Kasier3");
}
