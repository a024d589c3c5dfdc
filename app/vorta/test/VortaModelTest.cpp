// The DSP language's model classes against the bytes of their files: compiler cache entries with their
// port descriptions and properties, panel references and execution test cases. The byte vectors are
// written out here in the member order of the stored format, never produced by our writer.
#include "app/vorta/src/main/cpp/VortaProject.h"
#include "app/vorta/src/main/cpp/model/ExecutionTestAudio.h"
#include "app/vorta/src/main/cpp/model/ExecutionTestCase.h"
#include "app/vorta/src/main/cpp/model/ExecutionTestEvent.h"
#include "app/vorta/src/main/cpp/model/PortInfo.h"
#include "app/vorta/src/main/cpp/model/VortaBoolProperty.h"
#include "app/vorta/src/main/cpp/model/VortaCompilerCacheEntry.h"
#include "app/vorta/src/main/cpp/model/VortaFloatProperty.h"
#include "app/vorta/src/main/cpp/model/VortaIntegerProperty.h"
#include "app/vorta/src/main/cpp/model/VortaPanelReference.h"
#include "app/vorta/test/JitTestSupport.h"
#include "base/core/InputStream.h"
#include "model-gen/vorta/VortaFloatPropertyClass.h"
#include "model-gen/vorta_cache/PortInfoClass.h"
#include "model-gen/vorta_cache/PortKind.h"
#include "model-gen/vorta_cache/VortaCompilerCacheEntryClass.h"
#include "model-gen/vorta_test/ExecutionTestCaseClass.h"
#include "model-gen/vorta_test/VortaTestModule.h"
#include "pindra/core/Model.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/io/ObjectInput.h"
#include "pindra/io/SerializationException.h"
#include "pindra/json_io/JSONSerializationFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using vorta::VortaBoolProperty;
using vorta::VortaFloatProperty;
using vorta::VortaIntegerProperty;
using vorta::VortaProperty;
using vorta_cache::PortInfo;
using vorta_cache::PortKind;
using vorta_cache::VortaCompilerCacheEntry;
using vorta_cache::VortaPanelReference;
using vorta_test::ExecutionTestAudio;
using vorta_test::ExecutionTestCase;
using vorta_test::ExecutionTestEvent;
using Bytes = std::vector<unsigned char>;

// The project model with the three modules; a test of the project may have replaced it.
using vorta_test_support::vortaModel;

// Pieces of the compact-binary form, big-endian: an int32, and a binary string of ASCII characters (its
// count, then one byte each).
Bytes i32(uint32_t value) {
    // The casts keep the low eight bits of each shifted value, so the highest byte comes first
    // whatever the host's byte order. 2428, which is 0x097C, gives 00 00 09 7C, the header that
    // portInfo spells out by hand.
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// The count is a count of bytes, so it equals the character count just for one-byte characters.
// "k1" becomes 00 00 00 02 6B 31, and an empty text is four zero bytes. Text outside ASCII has to
// be written out by hand, as entryFile does for the name with the ü.
Bytes ascii(std::string const& text) {
    Bytes bytes = i32(uint32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Each part may be a Bytes made by a helper or a braced list. The braces select the vector's
// initializer-list constructor, so {0x01} is one byte of value 1 and not a vector of length 1.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (Bytes const& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// Stands where the header of a next item would stand, so a list has no count in front of it. An
// empty list is this marker alone, as for the event outputs in entryFile.
Bytes const END_OF_LIST = {0x00, 0x00, 0x00, 0x03};

// Turns a String into a std::string, so that expectations compare contents with literals and a
// failure prints both texts.
std::string text(String const& s) {
    return s.getStdString();
}

// Starts from an empty vector, so the result is exactly what the object writes, header included,
// and can be compared with a whole file.
Bytes encoded(ModelObject const* object) {
    Bytes bytes;
    object->asByteArray(bytes, pindra::core::WriteOptions::DEFAULT);
    return bytes;
}

// The class comes from the id in the first four bytes, not from the caller, so the result is a
// plain ModelObject. Tests find out the class with dynamic_cast and must keep this SmartPtr for as
// long as they use the raw pointer they got from the cast.
SmartPtr<ModelObject> decoded(Bytes const& bytes) {
    return vortaModel()->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
}

// Reads the text form, where members are found by name instead of by position. A member can
// therefore be left out, which the compact form cannot express; the tests of defaults and of
// required members depend on that. The class is chosen by its qualified name in the text.
SmartPtr<ModelObject> fromJSON(std::string const& json) {
    SmartPtr<base::core::InputStream> stream(new base::core::StringInputStream(String(json.c_str())));
    SmartPtr<pindra::io::ObjectInput> in(
        pindra::json_io::JSONSerializationFormat::getUTF8Format()->createObjectInput(stream.get()));
    // The read options are those of decoded, so both forms are read under the same rules.
    return vortaModel()->readObject(in.get(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
}

// The message of the serialisation failure that reading gives, or "" when it reads.
template <typename Read>
std::string failureOf(Read&& read) {
    // One exception type is caught. Anything else a read throws leaves this helper and fails the
    // test through gtest, so it cannot pass for an expected refusal.
    try {
        read();
    } catch (pindra::io::SerializationException const& e) {
        return text(e.getMessage());
    }
    // A read that succeeds unexpectedly also fails the comparison with an expected message,
    // because "" differs from it.
    return "";
}

// A port description ("port_info" 2428): its members in order, "is_double_precision" seventh.
Bytes portInfo(std::string const& name, std::string const& desc, uint32_t channels, uint32_t index, uint32_t kind,
               uint8_t isInput, uint8_t isDouble, uint32_t mask, uint8_t compressable, uint32_t eventSize,
               std::string const& eventType) {
    // The three flags take one byte each and the numbers four, so a description is 39 bytes plus
    // the lengths of its three texts. The "in" port of entryFile has texts of 2, 10 and 0
    // characters and takes 51 bytes.
    return join({{0x00, 0x00, 0x09, 0x7C},
                 ascii(name),
                 ascii(desc),
                 i32(channels),
                 i32(index),
                 i32(kind),
                 {isInput, isDouble},
                 i32(mask),
                 {compressable},
                 i32(eventSize),
                 ascii(eventType)});
}

// The properties of the entry below: float "cutoff" (3365) 0.5, has_min, no max, min -1.0, max 2.0;
// integer "steps" (3366) 7 with both bounds at the ends of the int64 range; bool "bypass" (3368) true.
Bytes const FLOAT_PROPERTY = join({{0x00, 0x00, 0x0D, 0x25},
                                   ascii("cutoff"),
                                   {0x3F, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                   {0x01, 0x00},
                                   {0xBF, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                   {0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}});
// The layout differs from the float property: here each flag stands directly before its bound
// (has_min, min, has_max, max), while the float property stores both flags first and then both
// bounds.
Bytes const INTEGER_PROPERTY = join({{0x00, 0x00, 0x0D, 0x26},
                                     ascii("steps"),
                                     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07},
                                     {0x01},
                                     {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                     {0x01},
                                     {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}});
// A bool property has no bounds, so the value's single byte ends it: 4 bytes of header, 4 + 6 for
// the name and 1 for the value make 15.
Bytes const BOOL_PROPERTY = join({{0x00, 0x00, 0x0D, 0x28}, ascii("bypass"), {0x01}});

// A whole cache entry file ("vorta_compiler_cache_entry" 2427) carrying all thirty members.
Bytes entryFile() {
    // The bytes carry no member names, so position alone tells what a value is, and a piece added
    // or moved shifts everything after it. The numbers and flags all differ from a new entry's
    // defaults (48000 against 44100, 128 against 256, is_polyphonic false against true), so a
    // member that was skipped in reading shows up. The name's count, 6, is in characters and is
    // followed by 12 bytes.
    return join({
        {0x00, 0x00, 0x09, 0x7B},
        // 1-13: key, src, llvm_ir and the ten symbol names
        ascii("k1"),
        ascii("gain.vorta"),
        ascii("define void @process() {\n  ret void\n}\n"),
        ascii("mono_ctor"),
        ascii("mono_dtor"),
        ascii("ctor"),
        ascii("dtor"),
        ascii("start"),
        ascii("stop"),
        ascii("mono_sizeof"),
        ascii("sizeof"),
        ascii("process"),
        ascii("init_outs"),
        // 14-17: sample rate 48000, block size 128, fft order 10, parent channel count 1
        {0x00, 0x00, 0xBB, 0x80},
        {0x00, 0x00, 0x00, 0x80},
        {0x00, 0x00, 0x00, 0x0A},
        {0x00, 0x00, 0x00, 0x01},
        // 18-21: audio inputs, audio outputs, event inputs, event outputs (empty)
        portInfo("in", "left/right", 2, 0, 1, 1, 1, 3, 1, 0, ""),
        END_OF_LIST,
        portInfo("out", "", 1, 1, 1, 0, 0, 0, 0, 0, ""),
        END_OF_LIST,
        portInfo("notes", "", 0, 2, 2, 1, 0, 0, 0, 24, "note"),
        END_OF_LIST,
        END_OF_LIST,
        // 22-25: description, icon, name ("Gain ü": bit 31 of the count set, then UTF-16BE), label
        ascii("A gain stage"),
        ascii("icon.svg"),
        {0x80, 0x00, 0x00, 0x06, 0x00, 0x47, 0x00, 0x61, 0x00, 0x69, 0x00, 0x6E, 0x00, 0x20, 0x00, 0xFC},
        ascii("G"),
        // 26-28: is_polyphonic false, parallel_voice_processing true, are_assertions_enabled true
        {0x00, 0x01, 0x01},
        // 29: the properties
        FLOAT_PROPERTY,
        INTEGER_PROPERTY,
        BOOL_PROPERTY,
        END_OF_LIST,
        // 30: strictly_mono true
        {0x01},
    });
}

// Compares the eleven members of a port, for ports from a file and for ports made by the factory.
// A caller may pass the result of a failed dynamic_cast, since null is reported here.
void expectPort(PortInfo const* port, char const* name, char const* desc, int channels, int index, PortKind* kind,
                bool isInput, bool isDouble, int mask, bool compressable, int eventSize, char const* eventType) {
    // A failed ASSERT returns from this helper but not from the test that called it, so the caller
    // goes on with its next check.
    ASSERT_NE(port, nullptr);
    // The same lines check several ports; the name in the trace tells which one failed.
    SCOPED_TRACE(name);
    EXPECT_EQ(text(port->getName()), name);
    EXPECT_EQ(text(port->getDesc()), desc);
    EXPECT_EQ(port->getChannelCount(), channels);
    EXPECT_EQ(port->getIndex(), index);
    // Kinds are compared as pointers, so reading has to turn the stored number 1 into the very
    // object PortKind::AUDIO.
    EXPECT_EQ(port->getKind(), kind);
    EXPECT_EQ(port->getIsInput(), isInput);
    EXPECT_EQ(port->getIsDoublePrecision(), isDouble);
    EXPECT_EQ(port->getIsCompressedMask(), mask);
    EXPECT_EQ(port->getIsCompressable(), compressable);
    EXPECT_EQ(port->getEventSize(), eventSize);
    EXPECT_EQ(text(port->getEventType()), eventType);
}

// Checks the members between reading and writing because the byte comparison alone is not enough:
// a reader and a writer that swapped the same two members would still reproduce the file.
TEST(CompilerCacheEntryTest, AFileWithAllThirtyMembersDecodesAndReencodesByteForByte) {
    Bytes const file = entryFile();
    SmartPtr<ModelObject> read = decoded(file);
    auto* entry = dynamic_cast<VortaCompilerCacheEntry*>(read.get());
    ASSERT_NE(entry, nullptr);

    // Gathered into one vector so that a single failure prints every text and a swap is visible at
    // once. The order is not quite that of the file: description, icon, name and label are members
    // 22 to 25 and come last here.
    std::vector<std::string> const strings = {text(entry->getKey()),
                                              text(entry->getSrc()),
                                              text(entry->getLlvmIr()),
                                              text(entry->getMonoConstructorSymbol()),
                                              text(entry->getMonoDestructorSymbol()),
                                              text(entry->getConstructorSymbol()),
                                              text(entry->getDestructorSymbol()),
                                              text(entry->getStartSymbol()),
                                              text(entry->getStopSymbol()),
                                              text(entry->getMonoSizeofSymbol()),
                                              text(entry->getSizeofSymbol()),
                                              text(entry->getProcessSymbol()),
                                              text(entry->getInitValueOutportsSymbol()),
                                              text(entry->getDescription()),
                                              text(entry->getIcon()),
                                              text(entry->getName()),
                                              text(entry->getLabel())};
    EXPECT_EQ(strings,
              (std::vector<std::string>{"k1", "gain.vorta", "define void @process() {\n  ret void\n}\n", "mono_ctor",
                                        "mono_dtor", "ctor", "dtor", "start", "stop", "mono_sizeof", "sizeof",
                                        "process", "init_outs", "A gain stage", "icon.svg", "Gain \u00fc", "G"}));
    EXPECT_EQ(entry->getSampleRate(), 48000);
    EXPECT_EQ(entry->getBlockSize(), 128);
    EXPECT_EQ(entry->getFftOrder(), 10);
    EXPECT_EQ(entry->getParentChannelCount(), 1);
    EXPECT_FALSE(entry->getIsPolyphonic());
    EXPECT_TRUE(entry->getParallelVoiceProcessing());
    EXPECT_TRUE(entry->getAreAssertionsEnabled());
    EXPECT_TRUE(entry->getStrictlyMono());

    // These counts are asserted, not just expected, because the checks below take the item at
    // position 0 and need one to be there.
    ASSERT_EQ(entry->getAudioInputCount(), 1u);
    ASSERT_EQ(entry->getAudioOutputCount(), 1u);
    ASSERT_EQ(entry->getEventInputCount(), 1u);
    EXPECT_EQ(entry->getEventOutputCount(), 0u);
    // A port's index is a stored member and not its place in a list: the three ports carry 0, 1
    // and 2, yet each is at position 0 of its own list.
    expectPort(entry->getAudioInputAt(0), "in", "left/right", 2, 0, PortKind::AUDIO, true, true, 3, true, 0, "");
    expectPort(entry->getAudioOutputAt(0), "out", "", 1, 1, PortKind::AUDIO, false, false, 0, false, 0, "");
    expectPort(entry->getEventInputAt(0), "notes", "", 0, 2, PortKind::EVENT, true, false, 0, false, 24, "note");
    // The shared lists hold the descriptions without becoming their parent.
    EXPECT_EQ(entry->getAudioInputAt(0)->getParentRelationship(), nullptr);

    // One list holds three different classes. Each item's header selects its class, and the order
    // of the file is kept.
    ASSERT_EQ(entry->getVortaPropertyCount(), 3u);
    auto* cutoff = dynamic_cast<VortaFloatProperty*>(entry->getVortaPropertyAt(0));
    auto* steps = dynamic_cast<VortaIntegerProperty*>(entry->getVortaPropertyAt(1));
    auto* bypass = dynamic_cast<VortaBoolProperty*>(entry->getVortaPropertyAt(2));
    // The casts give null when an item came back as another class; stopping here keeps the checks
    // below from dereferencing it.
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(steps, nullptr);
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(text(cutoff->getName()), "cutoff");
    // Exact comparison is right here because 0.5, -1.0 and 2.0 have exact binary forms: 3F E0
    // followed by six zero bytes is precisely 0.5.
    EXPECT_EQ(cutoff->getValue(), 0.5);
    EXPECT_TRUE(cutoff->getHasMin());
    EXPECT_FALSE(cutoff->getHasMax());
    EXPECT_EQ(cutoff->getMin(), -1.0);
    // The file says there is no max and still stores 2.0. The number is kept as read, independent
    // of its flag, or writing the entry again would not give the same bytes.
    EXPECT_EQ(cutoff->getMax(), 2.0);
    EXPECT_EQ(text(steps->getName()), "steps");
    EXPECT_EQ(steps->getValue(), 7);
    EXPECT_TRUE(steps->getHasMin());
    EXPECT_EQ(steps->getMin(), std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(steps->getHasMax());
    // The largest int64, 2^63 - 1, has no exact double, so this check and the one of the smallest
    // value would notice a bound that was passed through floating point or cut to 32 bits.
    EXPECT_EQ(steps->getMax(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(text(bypass->getName()), "bypass");
    EXPECT_TRUE(bypass->getValue());
    // The strong list is the parent of every property it holds.
    EXPECT_EQ(cutoff->getParentRelationship(), entry->getVortaPropertiesRelationship());

    // Covers what the checks above do not name, such as the end marker of each list and the choice
    // of string form: ASCII texts go out as one byte per character and the name with the ü as
    // UTF-16BE.
    EXPECT_EQ(encoded(entry), file);
}

// An entry can come into being by reading, by the factory or through its class, and the same
// expectations run over all three, so the defaults cannot drift apart.
TEST(CompilerCacheEntryTest, AnEntryWithoutMembersAndANewEntryHoldTheDefaults) {
    // Empty data is accepted, so no member of an entry is required, in contrast to the ports,
    // properties and panel references below.
    SmartPtr<ModelObject> read = fromJSON("{ class : \"vorta_cache.vorta_compiler_cache_entry\", data : { } }");
    SmartPtr<VortaCompilerCacheEntry> made = VortaCompilerCacheEntry::create();
    SmartPtr<ModelObject> fromClass = vorta_cache::VortaCompilerCacheEntryClass::getInstance()->newInstance();
    // The elements of a braced list in a range-for must have one type, so the factory's pointer is
    // cast up to ModelObject; the other two already have that type.
    for (ModelObject* object : {read.get(), static_cast<ModelObject*>(made.get()), fromClass.get()}) {
        auto* entry = dynamic_cast<VortaCompilerCacheEntry*>(object);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getSampleRate(), 44100);
        EXPECT_EQ(entry->getBlockSize(), 256);
        EXPECT_EQ(entry->getFftOrder(), 12);
        EXPECT_EQ(entry->getParentChannelCount(), 2);
        EXPECT_TRUE(entry->getIsPolyphonic());
        EXPECT_FALSE(entry->getParallelVoiceProcessing());
        EXPECT_FALSE(entry->getAreAssertionsEnabled());
        EXPECT_FALSE(entry->getStrictlyMono());
        EXPECT_TRUE(entry->getLlvmIr().isEmpty());
        EXPECT_TRUE(entry->getProcessSymbol().isEmpty());
        // One sum covers the five lists: the counts are unsigned, so no list can cancel out
        // another.
        EXPECT_EQ(entry->getAudioInputCount() + entry->getAudioOutputCount() + entry->getEventInputCount() +
                      entry->getEventOutputCount() + entry->getVortaPropertyCount(),
                  0u);
    }
}

TEST(PortInfoTest, CreateSetsTheRequiredMembersAndLeavesTheOthersAtTheirDefaults) {
    // The result is dropped; the call is made for its effect, so that the model with the three
    // modules is in place before classes and enumerations are used directly.
    vortaModel();
    // The arguments after the name are channel count, index, kind, is_input, is_double_precision
    // and the compressed mask. The description, is_compressable, the event size and the event type
    // are not passed and have to show their defaults.
    SmartPtr<PortInfo> port = PortInfo::create(String("fm"), 2, 4, PortKind::VALUE, true, true, 1);
    expectPort(port.get(), "fm", "", 2, 4, PortKind::VALUE, true, true, 1, false, 0, "");
    EXPECT_EQ(port->getDefinition(), vorta_cache::PortInfoClass::getInstance());

    // These numbers are what a file stores for a kind, so they must stay as they are: with other
    // numbers, existing files would be read with the wrong kinds.
    EXPECT_EQ(PortKind::AUDIO->get(), 1);
    EXPECT_EQ(PortKind::EVENT->get(), 2);
    EXPECT_EQ(PortKind::VALUE->get(), 3);
    EXPECT_EQ(PortKind::AUDIO->getEnumId(), 2431);
    EXPECT_EQ(text(PortKind::AUDIO->getEnumName()), "vorta_cache.port_kind");
    // A kind never set is the enumeration's first value, "audio", whose id is 1 and not 0.
    SmartPtr<ModelObject> unset(vorta_cache::PortInfoClass::getInstance()->allocate());
    // allocate gives an object that went through neither the factory nor newInstance, which this
    // class refuses. The preparation is therefore done by hand, afterAllocation first.
    unset->afterAllocation();
    // Just the kind is initialised. The other members of this object have not been given their
    // defaults, so the test looks at nothing else in it.
    vorta_cache::PortInfoClass::getInstance()->getKindAttributeDefinition()->initWithDefaultInitialValue(unset.get());
    EXPECT_EQ(static_cast<PortInfo*>(unset.get())->getKind(), PortKind::AUDIO);

    // Encoding and decoding keeps all eleven members, those the engine never reads too.
    port->setDesc(String("modulation"));
    // Together with the description, these calls move the four members that create left alone away
    // from their defaults. A member lost on the way through the bytes would otherwise come back as
    // its default and go unnoticed.
    port->setIsCompressable(true);
    port->setEventSize(16);
    port->setEventType(String("float"));
    SmartPtr<ModelObject> again = decoded(encoded(port.get()));
    expectPort(dynamic_cast<PortInfo*>(again.get()), "fm", "modulation", 2, 4, PortKind::VALUE, true, true, 1, true, 16,
               "float");
}

TEST(PortInfoTest, AMissingRequiredMemberFailsTheRead) {
    vortaModel();
    // The name is missing, and so are the kind and the four members that have defaults; the
    // message has to speak of the name. The whole message is compared, with the class and the
    // member in it.
    EXPECT_EQ(failureOf([] {
                  fromJSON("{ class : \"vorta_cache.port_info\", data : { \"channel_count\" : 1, \"index\" : 0, "
                           "\"is_input\" : true, \"is_double_precision\" : false, "
                           "\"is_compressed_mask\" : 0 } }");
              }),
              "Required property name in class vorta_cache.port_info not found.");
}

TEST(PortInfoDeathTest, ClassesWithoutADefaultConstructorRefuseNewInstance) {
    // In this style gtest runs the test program again for each death statement instead of going on
    // in a forked copy of a process that may have threads. The child repeats the test body up to
    // its statement, so the model is set up there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vortaModel();
    // The expected text is a regular expression, hence the escaped dots. The child process is the
    // one that ends, so one test can hold several of these checks.
    EXPECT_DEATH(vorta_cache::PortInfoClass::getInstance()->newInstance(),
                 "Illegal state: vorta_cache\\.port_info does not have a default constructor");
    // The remaining classes are looked up in the model, here by qualified name and below by
    // numeric id, the same id that heads their objects in a file.
    EXPECT_DEATH(vortaModel()->getClassDefinition(String("vorta_cache.vorta_panel_reference"))->newInstance(),
                 "Illegal state: vorta_cache\\.vorta_panel_reference does not have a default constructor");
    EXPECT_DEATH(vortaModel()->getClassDefinition(2426)->newInstance(),
                 "Illegal state: vorta_test\\.execution_test_audio does not have a default constructor");
    EXPECT_DEATH(vortaModel()->getClassDefinition(3365)->newInstance(),
                 "Illegal state: vorta\\.vorta_float_property does not have a default constructor");
}

TEST(VortaPropertyTest, ReadingTakesTheDefaultsAndRefusesWhatCannotBeRead) {
    vortaModel();
    // Gives the two required members and nothing more, so the flags and bounds checked below are
    // defaults.
    SmartPtr<ModelObject> read =
        fromJSON("{ class : \"vorta.vorta_float_property\", data : { \"name\" : \"q\", \"value\" : 0.25 } }");
    auto* q = dynamic_cast<VortaFloatProperty*>(read.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(text(q->getName()), "q");
    EXPECT_EQ(q->getValue(), 0.25);
    EXPECT_FALSE(q->getHasMin());
    EXPECT_FALSE(q->getHasMax());
    // An unset bound reads as 0.0, which is also an ordinary bound; just the flags tell the two
    // apart.
    EXPECT_EQ(q->getMin(), 0.0);
    EXPECT_EQ(q->getMax(), 0.0);

    // One text that must not be read, with the complete message expected for it.
    struct Refused {
        char const* json;
        char const* message;
    };
    // Each text leaves out one of the two required members and supplies the other, so the message
    // has to name the one that is missing.
    Refused const cases[] = {
        {"{ class : \"vorta.vorta_float_property\", data : { \"name\" : \"q\" } }",
         "Required property value in class vorta.vorta_float_property not found."},
        {"{ class : \"vorta.vorta_bool_property\", data : { \"value\" : true } }",
         "Required property name in class vorta.vorta_bool_property not found."},
        {"{ class : \"vorta.vorta_integer_property\", data : { \"name\" : \"n\" } }",
         "Required property value in class vorta.vorta_integer_property not found."},
    };
    for (Refused const& c : cases)
        EXPECT_EQ(failureOf([&] { fromJSON(c.json); }), c.message) << c.json;

    // The abstract class by its id: the reader's exception, never a stop.
    std::string const abstract = failureOf([] { decoded(join({{0x00, 0x00, 0x0D, 0x27}, ascii("x")})); });
    // 0x0D27 is 3367, between the integer and the bool property. rfind from position 0 can match
    // at the start alone, so a result of 0 means "begins with". The message is checked by its
    // beginning and by the class name in it, which leaves its remaining wording free.
    EXPECT_EQ(abstract.rfind("Cannot read an object of abstract type ", 0), 0u) << abstract;
    EXPECT_NE(abstract.find("vorta_property"), std::string::npos) << abstract;
}

// Puts both ends of the range in the value itself; the property of the entry file has them just in
// its bounds.
TEST(VortaPropertyTest, AnIntegerPropertyCarriesTheWholeInt64Range) {
    vortaModel();
    int64_t const lowest = std::numeric_limits<int64_t>::min();
    int64_t const highest = std::numeric_limits<int64_t>::max();
    struct Case {
        Bytes bytes;
        int64_t value;
    };
    // The first case reuses the property of the entry file. All three cases carry the same two
    // bounds, which is why the loop compares min and max with constants and takes only the value
    // from the case.
    Case const cases[] = {
        {INTEGER_PROPERTY, 7},
        {join({{0x00, 0x00, 0x0D, 0x26},
               ascii("lo"),
               {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
               {0x01},
               {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
               {0x01},
               {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}),
         lowest},
        {join({{0x00, 0x00, 0x0D, 0x26},
               ascii("hi"),
               {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
               {0x01},
               {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
               {0x01},
               {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}),
         highest},
    };
    for (Case const& c : cases) {
        SmartPtr<ModelObject> read = decoded(c.bytes);
        auto* property = dynamic_cast<VortaIntegerProperty*>(read.get());
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->getValue(), c.value);
        EXPECT_EQ(property->getMin(), lowest);
        EXPECT_EQ(property->getMax(), highest);
        // Writing has to give back the same eight bytes for the value, with 80 00 ... and 7F FF
        // ... unchanged in sign and in every low bit.
        EXPECT_EQ(encoded(property), c.bytes);
    }
}

// There are two ways in with different rules: the setters ignore a NaN and keep the old value,
// while reading and the factory store what they are given. A file holding a NaN is therefore
// written back unchanged.
TEST(VortaPropertyTest, ANaNNeverReplacesAValueThroughASetterButIsStoredWhenRead) {
    vortaModel();
    SmartPtr<VortaFloatProperty> gain = VortaFloatProperty::create(String("gain"), 0.5);
    EXPECT_EQ(text(gain->getName()), "gain");
    EXPECT_EQ(gain->getValue(), 0.5);
    EXPECT_FALSE(gain->getHasMin());
    EXPECT_FALSE(gain->getHasMax());
    EXPECT_EQ(gain->getMin(), 0.0);
    EXPECT_EQ(gain->getMax(), 0.0);

    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Real bounds are set before the NaNs so that there is something to keep. With the bounds
    // still at 0.0, a setter that turned a NaN into 0.0 would look the same as one that ignored
    // it.
    gain->setMin(-1.0);
    gain->setMax(1.0);
    gain->setMin(nan);
    gain->setMax(nan);
    gain->setValue(nan);
    EXPECT_EQ(gain->getMin(), -1.0);
    EXPECT_EQ(gain->getMax(), 1.0);
    // A stored NaN would fail this check too, since a NaN is equal to nothing, itself included.
    EXPECT_EQ(gain->getValue(), 0.5);

    // A quiet NaN as value and as min, from the file.
    Bytes const file = join({{0x00, 0x00, 0x0D, 0x25},
                             ascii("n"),
                             {0x7F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                             {0x01, 0x00},
                             {0x7F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                             {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}});
    SmartPtr<ModelObject> read = decoded(file);
    auto* n = dynamic_cast<VortaFloatProperty*>(read.get());
    ASSERT_NE(n, nullptr);
    // Equality cannot confirm a NaN, so isnan is asked. It does not tell one NaN from another; the
    // comparison of bytes below does, as it requires 7F F8 and six zero bytes again.
    EXPECT_TRUE(std::isnan(n->getValue()));
    EXPECT_TRUE(std::isnan(n->getMin()));
    EXPECT_EQ(encoded(n), file);

    // The factory assigns, as reading does.
    EXPECT_TRUE(std::isnan(VortaFloatProperty::create(String("n"), nan)->getValue()));

    // A negative value, to show that the sign passes through the factory. The bounds that create
    // does not take start as unset with the number 0.
    SmartPtr<VortaIntegerProperty> steps = VortaIntegerProperty::create(String("steps"), -3);
    SmartPtr<VortaBoolProperty> on = VortaBoolProperty::create(String("on"), true);
    EXPECT_EQ(steps->getValue(), -3);
    EXPECT_FALSE(steps->getHasMin());
    EXPECT_EQ(steps->getMax(), 0);
    EXPECT_TRUE(on->getValue());
    EXPECT_EQ(text(on->getName()), "on");
}

TEST(PanelReferenceTest, ThePanelIdIsRequiredAndKeptAsRead) {
    vortaModel();
    // The id is the one member these bytes and texts carry for the class, and it has no default:
    // empty data is refused.
    EXPECT_EQ(failureOf([] { fromJSON("{ class : \"vorta_cache.vorta_panel_reference\", data : { } }"); }),
              "Required property panel_id in class vorta_cache.vorta_panel_reference not found.");
    // 0x0D41 is 3393, the class id. With the id's text the whole object is 4 + 4 + 7 = 15 bytes.
    Bytes const file = join({{0x00, 0x00, 0x0D, 0x41}, ascii("panel-7")});
    SmartPtr<ModelObject> read = decoded(file);
    auto* reference = dynamic_cast<VortaPanelReference*>(read.get());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(text(reference->getPanelId()), "panel-7");
    EXPECT_EQ(encoded(reference), file);
    EXPECT_EQ(text(VortaPanelReference::create(String("p"))->getPanelId()), "p");
}

// ---- lists of the entry and of a test case

// Records what the framework is told about the lists.
template <typename Base>
class Recording : public Base {
public:
    // Overrides the notification and passes it on to the base, so the list behaves as it would
    // without recording. The entry is made before the base runs, so calls keeps the order in which
    // the announcements arrive. The index is the position at which the item is about to stand.
    void aboutToInsertItem(pindra::core::OneToManyRelationship* relationship, ModelObject* item,
                           unsigned long index) override {
        calls.push_back("insert " + std::to_string(index));
        Base::aboutToInsertItem(relationship, item, index);
    }
    // Records the position and leaves out the deleted flag, which is just handed on.
    void aboutToRemoveItem(pindra::core::OneToManyRelationship* relationship, ModelObject* item, unsigned long index,
                           bool deleted) override {
        calls.push_back("remove " + std::to_string(index));
        Base::aboutToRemoveItem(relationship, item, index, deleted);
    }
    // Clearing is announced once for the whole list, so there is no index to record.
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* relationship) override {
        calls.push_back("remove all");
        Base::aboutToRemoveAllItems(relationship);
    }
    // The same for a member that holds one object instead of a list. Setting it to an object and
    // setting it to null are recorded alike.
    void aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship* relationship, ModelObject* newValue,
                                           bool deleted) override {
        calls.push_back("change");
        Base::aboutToChangeOneToOneRelationship(relationship, newValue, deleted);
    }
    // In order of arrival. Public because the list test keeps a pointer to it after the object's
    // exact type is gone.
    std::vector<std::string> calls;
};

// The factories make a plain T, so a Recording<T> has to be built by hand. The definition passed
// in must be that of T, as its properties write their initial values into the object.
template <typename T>
SmartPtr<Recording<T>> recording(pindra::core::ClassDefinition* definition) {
    SmartPtr<Recording<T>> object(new Recording<T>);
    // Comes before the loop, in the order the PortInfo test also uses for a hand-made object. The
    // loop then gives every property its default; without it the members would not start out like
    // those of a created object.
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return object;
}

// One list, reached through its owner's own operations.
struct ListCase {
    // Shown by SCOPED_TRACE, since all lists go through the same checks.
    char const* name;
    bool ownerIsCase; // else the entry
    bool strong;      // the list is its items' parent
    // Makes a new item at every call; the test needs five distinct objects, which it tells apart
    // by address.
    std::function<SmartPtr<ModelObject>()> item;
    // Takes the owner, the item and the position to insert at. The position equal to the count
    // appends.
    std::function<void(ModelObject*, ModelObject*, uint64_t)> add;
    std::function<void(ModelObject*, ModelObject*)> remove;
    std::function<void(ModelObject*)> clear;
    std::function<uint64_t(ModelObject*)> count;
    std::function<ModelObject*(ModelObject*, uint64_t)> at;
    // Gives the list's count when the item is not in it, so the answer for an absent item changes
    // as the list grows.
    std::function<uint64_t(ModelObject*, ModelObject*)> index;
    // For a strong list this is what its items report as their parent relationship.
    std::function<pindra::core::OneToManyRelationship*(ModelObject*)> relationship;
};

// The operations of one list of an owner (the entry's or the case's storage base) over items of one class.
template <typename Owner, typename Item>
ListCase listOf(char const* name, bool ownerIsCase, bool strong, std::function<SmartPtr<ModelObject>()> make,
                void (Owner::*add)(Item*, uint64_t), void (Owner::*remove)(Item*, bool), void (Owner::*clear)(),
                uint64_t (Owner::*count)() const, Item* (Owner::*at)(uint64_t) const,
                uint64_t (Owner::*index)(Item const*) const,
                pindra::core::OneToManyRelationship* (Owner::*relationship)() const) {
    // The casts are unchecked. An owner of the other class would be undefined behaviour, so
    // ownerIsCase has to agree with the Owner type given to listOf.
    auto owner = [](ModelObject* o) { return static_cast<Owner*>(o); };
    auto item = [](ModelObject* i) { return static_cast<Item*>(i); };
    // The lambdas capture by value, because the member pointers are parameters of this function
    // and the ListCase outlives the call. Owner and Item disappear into the std::function types,
    // which lets lists of different classes share one vector. Removal passes false for the deleted
    // flag.
    return ListCase{name,
                    ownerIsCase,
                    strong,
                    std::move(make),
                    [=](ModelObject* o, ModelObject* i, uint64_t where) { (owner(o)->*add)(item(i), where); },
                    [=](ModelObject* o, ModelObject* i) { (owner(o)->*remove)(item(i), false); },
                    [=](ModelObject* o) { (owner(o)->*clear)(); },
                    [=](ModelObject* o) { return (owner(o)->*count)(); },
                    [=](ModelObject* o, uint64_t where) -> ModelObject* { return (owner(o)->*at)(where); },
                    [=](ModelObject* o, ModelObject* i) { return (owner(o)->*index)(item(i)); },
                    [=](ModelObject* o) { return (owner(o)->*relationship)(); }};
}

// Five lists of the entry and four of the test case. The four port lists are the shared ones; the
// properties and the records of a case are held as children.
std::vector<ListCase> listCases() {
    using Entry = vorta_cache::VortaCompilerCacheEntryBase;
    using Case = vorta_test::ExecutionTestCaseBase;
    // Returns SmartPtr<ModelObject> instead of SmartPtr<PortInfo>, so that the makers for all
    // classes fit the same std::function. The list test compares items by identity and never reads
    // the values given here.
    auto port = [] {
        return SmartPtr<ModelObject>(PortInfo::create(String("p"), 1, 0, PortKind::AUDIO, true, false, 0));
    };
    // The list is declared over the abstract VortaProperty, so a concrete property has to stand
    // in; the bool one needs the fewest arguments.
    auto property = [] { return SmartPtr<ModelObject>(VortaBoolProperty::create(String("b"), false)); };
    auto audio = [] { return SmartPtr<ModelObject>(ExecutionTestAudio::create(0, 0, false, 1, {0.25f})); };
    auto event = [] { return SmartPtr<ModelObject>(ExecutionTestEvent::create(0, 0, {0, 0}, 8, 0)); };
    // In each row the operations come in the order add, remove, clear, count, at, index,
    // relationship. Sibling lists have identical signatures, so the compiler accepts a row that
    // mixes two of them; the counts in the test below would then not add up.
    return {
        listOf<Entry, PortInfo>("audio_inputs", false, false, port, &Entry::addAudioInput, &Entry::removeAudioInput,
                                &Entry::clearAudioInputs, &Entry::getAudioInputCount, &Entry::getAudioInputAt,
                                &Entry::getAudioInputIndex, &Entry::getAudioInputsRelationship),
        listOf<Entry, PortInfo>("audio_outputs", false, false, port, &Entry::addAudioOutput, &Entry::removeAudioOutput,
                                &Entry::clearAudioOutputs, &Entry::getAudioOutputCount, &Entry::getAudioOutputAt,
                                &Entry::getAudioOutputIndex, &Entry::getAudioOutputsRelationship),
        listOf<Entry, PortInfo>("event_inputs", false, false, port, &Entry::addEventInput, &Entry::removeEventInput,
                                &Entry::clearEventInputs, &Entry::getEventInputCount, &Entry::getEventInputAt,
                                &Entry::getEventInputIndex, &Entry::getEventInputsRelationship),
        listOf<Entry, PortInfo>("event_outputs", false, false, port, &Entry::addEventOutput, &Entry::removeEventOutput,
                                &Entry::clearEventOutputs, &Entry::getEventOutputCount, &Entry::getEventOutputAt,
                                &Entry::getEventOutputIndex, &Entry::getEventOutputsRelationship),
        listOf<Entry, VortaProperty>("vorta_properties", false, true, property, &Entry::addVortaProperty,
                                     &Entry::removeVortaProperty, &Entry::clearVortaProperties,
                                     &Entry::getVortaPropertyCount, &Entry::getVortaPropertyAt,
                                     &Entry::getVortaPropertyIndex, &Entry::getVortaPropertiesRelationship),
        listOf<Case, ExecutionTestAudio>("audio_in", true, true, audio, &Case::addAudioIn, &Case::removeAudioIn,
                                         &Case::clearAudioIn, &Case::getAudioInCount, &Case::getAudioInAt,
                                         &Case::getAudioInIndex, &Case::getAudioInRelationship),
        listOf<Case, ExecutionTestAudio>("audio_out", true, true, audio, &Case::addAudioOut, &Case::removeAudioOut,
                                         &Case::clearAudioOut, &Case::getAudioOutCount, &Case::getAudioOutAt,
                                         &Case::getAudioOutIndex, &Case::getAudioOutRelationship),
        listOf<Case, ExecutionTestEvent>("event_in", true, true, event, &Case::addEventIn, &Case::removeEventIn,
                                         &Case::clearEventIn, &Case::getEventInCount, &Case::getEventInAt,
                                         &Case::getEventInIndex, &Case::getEventInRelationship),
        listOf<Case, ExecutionTestEvent>("event_out", true, true, event, &Case::addEventOut, &Case::removeEventOut,
                                         &Case::clearEventOut, &Case::getEventOutCount, &Case::getEventOutAt,
                                         &Case::getEventOutIndex, &Case::getEventOutRelationship),
    };
}

// Takes each list through the same steps: clear while empty, append a, b and d, insert first at
// the front, remove b from the middle, try to remove an item that is absent, then clear.
TEST(VortaListTest, TheHooksKeepOrderParentsAndReferences) {
    vortaModel();
    for (ListCase const& c : listCases()) {
        SCOPED_TRACE(c.name);
        SmartPtr<ModelObject> owner;
        // Points into the recording object, so it is valid just as long as owner holds that
        // object. The variable made ends with its block; the assignment to owner takes the
        // reference that keeps the object alive.
        std::vector<std::string>* calls;
        if (c.ownerIsCase) {
            auto made = recording<ExecutionTestCase>(vorta_test::ExecutionTestCaseClass::getInstance());
            calls = &made->calls;
            owner = made.get();
        } else {
            auto made = recording<VortaCompilerCacheEntry>(vorta_cache::VortaCompilerCacheEntryClass::getInstance());
            calls = &made->calls;
            owner = made.get();
        }
        ModelObject* o = owner.get();

        // A clear with nothing to remove must stay silent, and the list of calls starts out empty
        // for the steps that follow.
        c.clear(o);
        EXPECT_TRUE(calls->empty()) << "clearing an empty list announced something";

        // These pointers keep the items alive after the list has let go of them, which the checks
        // of b after its removal and of a after the clear rely on.
        SmartPtr<ModelObject> a = c.item(), b = c.item(), d = c.item(), first = c.item(), absent = c.item();
        // The count is read afresh for every item, so the positions are 0, 1 and 2 and the items
        // are appended.
        for (ModelObject* item : {a.get(), b.get(), d.get()})
            c.add(o, item, c.count(o));
        // Not found is reported as the count, 3 at this point, and not as -1 or an error.
        EXPECT_EQ(c.index(o, absent.get()), 3u);
        // Insertion at 0 moves the others up by one, so b goes from position 1 to 2.
        c.add(o, first.get(), 0);
        ASSERT_EQ(c.count(o), 4u);
        std::vector<ModelObject*> order;
        for (uint64_t i = 0; i < c.count(o); ++i)
            order.push_back(c.at(o, i));
        EXPECT_EQ(order, (std::vector<ModelObject*>{first.get(), a.get(), b.get(), d.get()}));
        EXPECT_EQ(c.index(o, b.get()), 2u);
        // The difference between the two sorts of list: a strong one makes itself the parent,
        // while a shared one leaves the item without a parent.
        EXPECT_EQ(b->getParentRelationship(), c.strong ? c.relationship(o) : nullptr);
        // Remembered and compared by difference, as the absolute number also includes this test's
        // own pointer and is of no interest.
        int const held = b->getRefCount();

        c.remove(o, b.get());
        EXPECT_EQ(c.count(o), 3u);
        EXPECT_EQ(c.index(o, b.get()), 3u);
        // d closes the gap and moves from position 3 to 2.
        EXPECT_EQ(c.at(o, 2), d.get());
        EXPECT_EQ(b->getParentRelationship(), nullptr);
        // The list held exactly one reference and gave it up. This applies to the shared lists as
        // well: they keep their items alive without being their parent.
        EXPECT_EQ(b->getRefCount(), held - 1);
        // An item that is not in the list leaves it as it is.
        c.remove(o, absent.get());
        EXPECT_EQ(c.count(o), 3u);

        c.clear(o);
        EXPECT_EQ(c.count(o), 0u);
        EXPECT_EQ(a->getParentRelationship(), nullptr);
        // The complete record, in order: three appends, the insertion at the front, the removal at
        // 2 and one announcement for the clear. Neither the first clear nor the removal of the
        // absent item may add an entry.
        EXPECT_EQ(*calls,
                  (std::vector<std::string>{"insert 0", "insert 1", "insert 2", "insert 0", "remove 2", "remove all"}));
    }
}

TEST(VortaListTest, SettingAHeldValueChangesNothing) {
    vortaModel();
    SmartPtr<VortaCompilerCacheEntry> entry = VortaCompilerCacheEntry::create();
    // Kept in a variable because the check below compares buffers, not characters.
    String const ir("define void @f() { ret void }");
    entry->setLlvmIr(ir);
    entry->setLlvmIr(String("define void @f() { ret void }"));
    // The second String has equal text in a String of its own. The entry still holding the buffer
    // of the first shows that the equal value was not stored again.
    EXPECT_EQ(entry->getLlvmIr().getStringBuffer(), ir.getStringBuffer());
    // 44100 is what a new entry already holds.
    entry->setSampleRate(44100);
    EXPECT_EQ(entry->getSampleRate(), 44100);

    auto testCase = recording<ExecutionTestCase>(vorta_test::ExecutionTestCaseClass::getInstance());
    testCase->setCompilerCacheEntry(entry.get());
    testCase->setCompilerCacheEntry(entry.get());
    // Two calls with the same object give one announcement. This has to be checked before the call
    // with null below, which is a change of its own.
    EXPECT_EQ(testCase->calls, std::vector<std::string>{"change"});
    EXPECT_EQ(testCase->getCompilerCacheEntry(), entry.get());
    // The case becomes the entry's parent, as a strong list does for its items.
    EXPECT_EQ(entry->getParent(), testCase.get());
    testCase->setCompilerCacheEntry(nullptr);
    // Setting null detaches the entry. It stays alive through the local pointer, so it can still
    // be asked for its parent.
    EXPECT_EQ(entry->getParentRelationship(), nullptr);
}

TEST(VortaListDeathTest, ListenersAreRefusedOnEveryMember) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vortaModel();
    SmartPtr<VortaCompilerCacheEntry> entry = VortaCompilerCacheEntry::create();
    auto* definition = vorta_cache::VortaCompilerCacheEntryClass::getInstance();
    // Checked on an attribute and a list of the entry and on an attribute of the case. Messages
    // for attributes begin with the word "attribute"; the one for a list has the bare name. The
    // refusal comes although the listener is null.
    EXPECT_DEATH(definition->getLlvmIrAttributeDefinition()->addListener(entry.get(), nullptr),
                 "Illegal state: attribute llvm_ir is not observable");
    EXPECT_DEATH(definition->getAudioInputsRelationshipDefinition()->addListener(entry.get(), nullptr),
                 "Illegal state: audio_inputs is not observable");
    SmartPtr<ExecutionTestCase> testCase = ExecutionTestCase::create();
    EXPECT_DEATH(vorta_test::ExecutionTestCaseClass::getInstance()->getNumBlocksAttributeDefinition()->addListener(
                     testCase.get(), nullptr),
                 "Illegal state: attribute num_blocks is not observable");
}

// ---- execution tests

TEST(ExecutionTestTest, ANewCaseIsEmptyWithOneBlock) {
    vortaModel();
    // As with the cache entry, the factory and the class must give objects with the same defaults.
    SmartPtr<ExecutionTestCase> made = ExecutionTestCase::create();
    SmartPtr<ModelObject> fromClass = vorta_test::ExecutionTestCaseClass::getInstance()->newInstance();
    for (ModelObject* object : {static_cast<ModelObject*>(made.get()), fromClass.get()}) {
        auto* testCase = dynamic_cast<ExecutionTestCase*>(object);
        ASSERT_NE(testCase, nullptr);
        EXPECT_TRUE(testCase->getName().isEmpty());
        EXPECT_EQ(testCase->getCompilerCacheEntry(), nullptr);
        // The number of blocks starts at 1 and not at 0, the one number of a new case that is not
        // zero.
        EXPECT_EQ(testCase->getNumBlocks(), 1);
        EXPECT_EQ(testCase->getAudioInCount() + testCase->getAudioOutCount() + testCase->getEventInCount() +
                      testCase->getEventOutCount(),
                  0u);
    }
}

TEST(ExecutionTestTest, RecordsCopyTheCallersArrays) {
    vortaModel();
    std::vector<float> samples = {0.5f, -0.5f, 0.25f, -0.25f};
    // Two events, each with 8 bytes of event and 4 more bytes that the event size does not
    // include: 2 * (8 + 4) = 24.
    std::vector<unsigned char> data(2 * (8 + 4), 0);
    SmartPtr<ExecutionTestAudio> audio = ExecutionTestAudio::create(1, 3, true, 2, samples);
    SmartPtr<ExecutionTestEvent> event = ExecutionTestEvent::create(0, 3, data, 8, 2);
    // Changes the caller's arrays after the records were made. A record that merely referred to
    // them would now show 9.0 and 0xFF as its first elements.
    samples[0] = 9.0f;
    data[0] = 0xFF;
    EXPECT_EQ(audio->getAudioPortIndex(), 1);
    EXPECT_EQ(audio->getBlock(), 3);
    EXPECT_TRUE(audio->getIsCompressed());
    EXPECT_EQ(audio->getChannelCount(), 2);
    EXPECT_EQ(audio->getData(), (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f}));
    EXPECT_EQ(event->getEvPortIndex(), 0);
    EXPECT_EQ(event->getBlock(), 3);
    EXPECT_EQ(event->getData(), std::vector<unsigned char>(24, 0));
    EXPECT_EQ(event->getEventSize(), 8);
    // The event size stays 8, without the 4 extra bytes, although the data has 12 bytes per event.
    EXPECT_EQ(event->getEventsCount(), 2);

    // A double-precision port's block is recorded as its samples converted to float (the record holds
    // 32-bit floats only), not as the first bytes of its 64-bit samples.
    std::vector<double> const block = {0.1, -0.75, 1.0 / 3.0, 2.5};
    // The vector's range constructor converts sample by sample, so four doubles become four
    // floats. Copying memory instead would put halves of 64-bit values into the record.
    std::vector<float> converted(block.begin(), block.end());
    SmartPtr<ExecutionTestAudio> wide = ExecutionTestAudio::create(0, 0, false, 2, converted);
    // -0.75 and 2.5 are exact in both types; 0.1 and 1/3 are rounded to the nearest float, which
    // the expected values repeat.
    EXPECT_EQ(wide->getData(), (std::vector<float>{0.1f, -0.75f, float(1.0 / 3.0), 2.5f}));
}

TEST(ExecutionTestTest, RemovingARecordRemovesExactlyThatRecord) {
    vortaModel();
    SmartPtr<ExecutionTestCase> testCase = ExecutionTestCase::create();
    std::vector<SmartPtr<ExecutionTestAudio>> records;
    for (int block = 0; block < 3; ++block) {
        // The block number is also the sample, so the three records differ in content as well as
        // in identity.
        records.push_back(ExecutionTestAudio::create(0, block, false, 1, {float(block)}));
        // Without a position the record is added at the end.
        testCase->addAudioIn(records.back().get());
    }
    // The middle record is taken out so that an error by one in either direction would hit a
    // neighbour; both neighbours are checked below.
    testCase->removeAudioIn(records[1].get(), false);
    ASSERT_EQ(testCase->getAudioInCount(), 2u);
    EXPECT_EQ(testCase->getAudioInAt(0), records[0].get());
    EXPECT_EQ(testCase->getAudioInAt(1), records[2].get());
    // The removed record loses its parent, while the one that moved from position 2 to 1 keeps it.
    EXPECT_EQ(records[1]->getParent(), nullptr);
    EXPECT_EQ(records[2]->getParent(), testCase.get());
}

TEST(ExecutionTestTest, ACaseWithRecordsEncodesAndDecodesUnchanged) {
    vortaModel();
    SmartPtr<ExecutionTestCase> testCase = ExecutionTestCase::create();
    testCase->setName(String("two blocks"));
    testCase->setNumBlocks(2);
    SmartPtr<VortaCompilerCacheEntry> entry = VortaCompilerCacheEntry::create();
    entry->setProcessSymbol(String("process"));
    testCase->setCompilerCacheEntry(entry.get());
    // The pointer returned by create ends with the statement. From then on the list's own
    // reference is what keeps the record alive.
    testCase->addAudioIn(ExecutionTestAudio::create(0, 0, true, 2, {0.5f, -0.5f}).get());
    testCase->addAudioOut(ExecutionTestAudio::create(0, 0, false, 1, {0.125f, 0.25f}).get());
    // One event of 8 bytes with its 4 extra bytes makes the 12 bytes of data.
    testCase->addEventIn(ExecutionTestEvent::create(1, 0, std::vector<unsigned char>(12, 0), 8, 1).get());
    // A record without events has empty data and still carries its event size, 16, which must
    // survive the round trip.
    testCase->addEventOut(ExecutionTestEvent::create(0, 1, {}, 16, 0).get());

    Bytes const bytes = encoded(testCase.get());
    // The case's header 2429, then "name", then the entry (its header 2427 and "key" "").
    ASSERT_GE(bytes.size(), 26u);
    // 26 is 4 for the case's header, 4 + 10 for "two blocks", 4 for the entry's header and 4 for
    // the empty key. The size check above is needed first, since the range would otherwise run
    // past the end of a shorter vector.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 26),
              join({{0x00, 0x00, 0x09, 0x7D}, ascii("two blocks"), {0x00, 0x00, 0x09, 0x7B}, ascii("")}));
    SmartPtr<ModelObject> read = decoded(bytes);
    auto* copy = dynamic_cast<ExecutionTestCase*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(text(copy->getName()), "two blocks");
    EXPECT_EQ(copy->getNumBlocks(), 2);
    // The entry is written inside the case, so reading gives the copy an entry of its own.
    ASSERT_NE(copy->getCompilerCacheEntry(), nullptr);
    EXPECT_EQ(text(copy->getCompilerCacheEntry()->getProcessSymbol()), "process");
    ASSERT_EQ(copy->getAudioInCount(), 1u);
    EXPECT_EQ(copy->getAudioInAt(0)->getData(), (std::vector<float>{0.5f, -0.5f}));
    ASSERT_EQ(copy->getEventInCount(), 1u);
    EXPECT_EQ(copy->getEventInAt(0)->getEvPortIndex(), 1);
    EXPECT_EQ(copy->getEventOutAt(0)->getEventSize(), 16);
    // Also covers what is not looked at one by one above, such as the samples of audio_out and the
    // block numbers.
    EXPECT_EQ(encoded(copy), bytes);
}

} // namespace
