/*
 * Checks the JSON writer and reader of the object model against exact texts, error types and whole
 * object trees. Writer tests drive a streaming output call by call and compare what reaches a
 * string; reader tests feed short hand-written texts to a streaming input; the tests on the
 * fixture pass complete trees through the model's readObject and write them again. Both streams
 * are stateful, so calls follow the nesting of the JSON, and asking for a value's type also moves
 * the reader past the head of a typed wrapper. The same format is therefore pinned from both
 * sides: a change of layout or of accepted syntax shows up here.
 */
#include "base/core/Exception.h"
#include "base/core/FileSystem.h"
#include "base/core/InputStream.h"
#include "base/core/JSONScanner.h"
#include "base/core/OutputStream.h"
#include "base/core/TextEncoding.h"
#include "pindra/io/TypeIdentifier.h"
#include "pindra/json_io/InvalidItemFoundInObjectListException.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"
#include "pindra/json_io/JSONStreamingObjectOutput.h"
#include "pindra/json_io/ScannerException.h"
#include "pindra/json_io/UnexpectedIdentifierException.h"
#include "pindra/json_io/UnexpectedTokenException.h"
#include "pindra/json_io/UnknownTypeIdentifierException.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using pindra::io::ClassIdentifier;
using pindra::io::PropertyIdentifier;
using pindra::io::SerializationException;
using pindra::io::TypeIdentifier;
using pindra::json_io::JSONSerializationFormat;
using pindra::json_io::JSONStreamingObjectInput;
using pindra::json_io::JSONStreamingObjectOutput;
using testmodel::Node;
using testmodel::NodeBase;
using testmodel::NodeClass;

namespace {

// A writer on a string, with the default settings (one tab per level).
class Writer {
public:
    // With escapeAboveLatin1 true, characters above U+00FF come out as escapes; with false they
    // are written as they are. Characters up to U+00FF stay raw in both cases.
    explicit Writer(bool escapeAboveLatin1 = true)
        : mStream(new base::core::StringOutputStream),
          mOutput(JSONStreamingObjectOutput::create(mStream.get(), escapeAboveLatin1)) {}
    JSONStreamingObjectOutput* operator->() const { return mOutput.get(); }
    // Flushes first, because the output may still hold text that has not reached the string. It
    // may be called while an object is open or after a failed write, and more than once.
    std::string text() const {
        mOutput->flush();
        return mStream->getString().getStdString();
    }

private:
    // The declaration order matters: mOutput is initialised from mStream.get(), and members are
    // initialised in this order. Destruction runs in reverse, so the output goes before the stream
    // it writes to.
    SmartPtr<base::core::StringOutputStream> mStream;
    SmartPtr<JSONStreamingObjectOutput> mOutput;
};

// The text is passed on as a C string, so it must not hold a zero character. A test that makes
// several reads keeps the returned pointer; in a one-line read the temporary lives until the end
// of the full expression.
SmartPtr<JSONStreamingObjectInput> input(std::string const& text) {
    return SmartPtr<JSONStreamingObjectInput>(JSONStreamingObjectInput::create(String(text.c_str())));
}

// The text form used for comparing trees: two objects count as equal here if they are written to
// the same bytes.
std::string asJSON(ModelObject const* object) {
    return object->asText(JSONSerializationFormat::getUTF8Format()).getStdString();
}

// A node in the bare-word form, with the given members inside data.
std::string nodeText(std::string const& members) {
    // Gives the class by name and id and leaves out object_id, which the reader does not require.
    // The members are inserted as they stand, so the caller supplies quotes, separators and, where
    // wanted, mistakes.
    return "{ class : \"test_objects.node(1021)\", data : { " + members + " } }";
}

// root(notifies): children a (link -> root) and b (wants removals, attachment c, link -> a).
SmartPtr<Node> makeTree(std::vector<SmartPtr<ModelObject>>& keep) {
    // Returns only the root; owning pointers to the other three nodes replace whatever keep held,
    // so they stay alive as long as that vector does.
    SmartPtr<Node> root = ObjectModelTest::makeNode("root", true);
    SmartPtr<Node> a = ObjectModelTest::makeNode("a");
    // The label mixes a quote and a tab, which JSON must escape, with a character that takes two
    // bytes in UTF-8.
    SmartPtr<Node> b = ObjectModelTest::makeNode("b \"quoted\"\t\u00fc", false, true);
    SmartPtr<Node> c = ObjectModelTest::makeNode("c");
    root->addChild(a.get(), 0);
    root->addChild(b.get(), 1);
    // This link points back to an object that encloses the node: when the reader meets the
    // reference, the root is begun but not finished. The link from b to a covers the other case, a
    // reference to a sibling that is already complete.
    a->setLink(root.get());
    b->setAttachment(c.get());
    b->setLink(a.get());
    keep = {a, b, c};
    return root;
}

} // namespace

// ---- Writer

TEST(JSONStreamingObjectOutputTest, AnObjectWithoutPropertiesIsSevenLinesAndTheClassTextHasThreeForms) {
    // With a name and an id the class text is name(id); id 0 leaves the name alone, and a missing
    // name leaves the decimal id. The id is printed as a signed 32-bit number, so 0x80000000
    // becomes -2147483648.
    struct Case {
        uint32_t id;
        char const* name;
        char const* classText;
    } const cases[] = {
        {1021, "test_objects.node", "test_objects.node(1021)"},
        {0, "mod.X", "mod.X"},
        {5, nullptr, "5"},
        {0x80000000u, nullptr, "-2147483648"},
    };
    for (Case const& c : cases) {
        // Numbering of objects belongs to the writer, so a new one for each case keeps object_id
        // at 1 in the expected text.
        Writer out;
        out->writeObjectBegin(c.id, c.name ? String(c.name) : String());
        out->writeObjectEnd();
        EXPECT_EQ(out.text(),
                  std::string("{\n\tclass : \"") + c.classText + "\",\n\tobject_id : 1,\n\tdata :\n\t{\n\t}\n}");
    }
}

TEST(JSONStreamingObjectOutputTest, PropertiesScalarsAndArraysHaveTheirExactLayout) {
    // Escaping is off, so U+0101 in the string below is expected as the character itself.
    Writer out(false);
    out->writeObjectBegin(7, String("m.k"));
    // Property keys follow the rule of the class text: name a with id 4 gives a(4), id 0 gives the
    // bare name, and the empty name with id 5 further down gives 5.
    out->writePropertyBegin(String("a"), 4);
    out->writeByte(-5);
    out->writePropertyEnd();
    // Only the property before this one was closed with writePropertyEnd. The expected text has
    // the same comma after both, so the separator does not depend on that call.
    out->writePropertyBegin(String("b"), 0);
    out->writeInt64(-5000000000LL);
    out->writePropertyBegin(String(), 5);
    out->writeString(String("q\"\\\t\u0101"));
    out->writePropertyBegin(String("t"), 0);
    out->writeBoolean(true);
    out->writePropertyBegin(String("u"), 0);
    out->writeUUID(base::core::UUID(String("01234567-89ab-cdef-0123-456789abcdef")));
    out->writePropertyBegin(String("bytes"), 0);
    // Bytes are printed as signed numbers: 200 becomes 200 - 256 = -56, while 1 stays 1.
    std::vector<unsigned char> bytes = {200, 1};
    out->writeByteArray(&bytes);
    out->writePropertyBegin(String("none"), 0);
    // An empty array keeps its type wrapper and gets empty brackets, so it stays distinct from
    // null and its element type is not lost.
    std::vector<int32_t> none;
    out->writeInt32Array(&none);
    out->writePropertyBegin(String("names"), 0);
    std::vector<String> names = {String("x"), String("\u00e9")};
    out->writeStringArray(&names);
    out->writePropertyBegin(String("n"), 0);
    out->writeNullValue();
    out->writeObjectEnd();
    // Scalars and null share the line of their key, whereas an array's wrapper starts on a new
    // line. That leaves a space before the line break after the colon, and the comparison includes
    // it.
    EXPECT_EQ(out.text(), "{\n"
                          "\tclass : \"m.k(7)\",\n"
                          "\tobject_id : 1,\n"
                          "\tdata :\n"
                          "\t{\n"
                          "\t\t\"a(4)\" : -5,\n"
                          "\t\t\"b\" : -5000000000,\n"
                          "\t\t\"5\" : \"q\\\"\\\\\\t\u0101\",\n"
                          "\t\t\"t\" : true,\n"
                          "\t\t\"u\" : \"01234567-89ab-cdef-0123-456789abcdef\",\n"
                          "\t\t\"bytes\" : \n"
                          "\t\t{\n"
                          "\t\t\ttype : \"byte[]\",\n"
                          "\t\t\tdata : [-56,1]\n"
                          "\t\t},\n"
                          "\t\t\"none\" : \n"
                          "\t\t{\n"
                          "\t\t\ttype : \"int32[]\",\n"
                          "\t\t\tdata : []\n"
                          "\t\t},\n"
                          "\t\t\"names\" : \n"
                          "\t\t{\n"
                          "\t\t\ttype : \"string[]\",\n"
                          "\t\t\tdata : [\"x\",\"\u00e9\"]\n"
                          "\t\t},\n"
                          "\t\t\"n\" : null\n"
                          "\t}\n"
                          "}");

    // With escapes above Latin-1 the same character is written as an escape.
    Writer escaping(true);
    // One character lies above U+00FF and one below it, so a single string shows both sides of the
    // limit. A value can be written without an enclosing object.
    escaping->writeString(String("\u0101\u00e9"));
    EXPECT_EQ(escaping.text().find("\u0101"), std::string::npos);
    EXPECT_NE(escaping.text().find("\u00e9"), std::string::npos);
}

TEST(JSONStreamingObjectOutputTest, ListItemsAreSeparatedByCommasAndReferencesShareALine) {
    Writer out;
    out->writeObjectBegin(1, String("m.k"));
    out->writePropertyBegin(String("refs"), 0);
    out->writeObjectListBegin();
    // The writer prints the number it is given and does not look it up: 0 is no id it hands out,
    // since counting starts at 1, and 3 is written below before an object 3 exists.
    out->writeObjectReference(0);
    out->writeObjectBegin(2, String("m.j"));
    out->writeObjectEnd();
    out->writeObjectReference(3);
    // The external key is a string and is escaped like one, so k"1 appears with a backslash before
    // the quote.
    out->writeExternalObjectReference(String("k\"1"));
    out->writeNullValue();
    out->writeObjectListEnd();
    out->writeObjectEnd();
    // A second top-level object starts on a new line without a comma.
    out->writeObjectBegin(1, String("m.k"));
    out->writeObjectEnd();
    // The object_id counter runs on over nested and top-level objects alike: the outer object gets
    // 1, the list item 2 and the second top-level object 3. Commas between list items add no line
    // break, and only an object that is the first item or follows on its own opens a fresh line.
    EXPECT_EQ(out.text(), "{\n"
                          "\tclass : \"m.k(1)\",\n"
                          "\tobject_id : 1,\n"
                          "\tdata :\n"
                          "\t{\n"
                          "\t\t\"refs\" : \n"
                          "\t\t[\n"
                          "\t\t\t{ object_ref : 0 },\n"
                          "\t\t\t{\n"
                          "\t\t\t\tclass : \"m.j(2)\",\n"
                          "\t\t\t\tobject_id : 2,\n"
                          "\t\t\t\tdata :\n"
                          "\t\t\t\t{\n"
                          "\t\t\t\t}\n"
                          "\t\t\t},{ object_ref : 3 },{ ext_object_ref : \"k\\\"1\" },null\n"
                          "\t\t]\n"
                          "\t}\n"
                          "}\n"
                          "{\n"
                          "\tclass : \"m.k(1)\",\n"
                          "\tobject_id : 3,\n"
                          "\tdata :\n"
                          "\t{\n"
                          "\t}\n"
                          "}");
}

TEST(JSONStreamingObjectOutputTest, AMapHasItsWrapperAndKeysOnTheirLines) {
    Writer out;
    // Beginning the map writes the type wrapper as well, and isFirstItem then reports that no key
    // has been written. The first key turns it to false, which matches the comma that precedes the
    // second entry.
    out->writeStringToObjectMapBegin();
    EXPECT_TRUE(out->isFirstItem());
    out->writeStringToObjectMapKey(String("one"));
    EXPECT_FALSE(out->isFirstItem());
    out->writeObjectBegin(1, String("m.k"));
    out->writeObjectEnd();
    out->writeStringToObjectMapKey(String("two"));
    out->writeObjectBegin(1, String("m.k"));
    out->writeObjectEnd();
    // Closes both the data braces and the wrapper. The expected text ends in a line break after
    // the last brace, which a top-level object does not have.
    out->writeStringToObjectMapEnd();
    EXPECT_EQ(out.text(), "{\n"
                          "\ttype : \"map<string,object>\",\n"
                          "\tdata : \n"
                          "\t{\n"
                          "\t\t\"one\" : \n"
                          "\t\t{\n"
                          "\t\t\tclass : \"m.k(1)\",\n"
                          "\t\t\tobject_id : 1,\n"
                          "\t\t\tdata :\n"
                          "\t\t\t{\n"
                          "\t\t\t}\n"
                          "\t\t},\n"
                          "\t\t\"two\" : \n"
                          "\t\t{\n"
                          "\t\t\tclass : \"m.k(1)\",\n"
                          "\t\t\tobject_id : 2,\n"
                          "\t\t\tdata :\n"
                          "\t\t\t{\n"
                          "\t\t\t}\n"
                          "\t\t}\n"
                          "\t}\n"
                          "}\n");
}

// "%g" alone keeps six digits; the writer keeps "%g" where it is exact and otherwise prints the
// shortest text that reads back to the same value.
TEST(JSONStreamingObjectOutputTest, RealsArePrintedShortestAndReadBackExactly) {
    // Whole numbers get a trailing .0 because the reader takes only a real literal for a scalar
    // double; an exponent such as 1e+20 needs none. For 1234567, six digits would give
    // 1.23457e+06, which reads back as 1234570, so the longer form is used. The smallest denormal
    // keeps its six digits, since that text already reads back to the same value.
    struct Case {
        double value;
        char const* text;
    } const doubles[] = {
        {2, "2.0"},
        {3, "3.0"},
        {-7, "-7.0"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {1e-05, "1e-05"},
        {1e20, "1e+20"},
        {1234567, "1234567.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
    };
    for (Case const& c : doubles) {
        String text = JSONStreamingObjectOutput::formatDouble(c.value);
        EXPECT_EQ(text.getStdString(), c.text);
        // Negative zero compares equal to zero here, so its sign is checked only by the text
        // comparison before this.
        EXPECT_EQ(std::strtod(text.getStdString().c_str(), nullptr), c.value) << c.text;
    }
    // The shortest text is judged by the float it reads back to, not by the double of the same
    // value: one third as a float needs eight digits, 0.33333334, and 0.1f needs one. 16777216 is
    // 2 to the power 24 and does not fit in the six digits of %g.
    struct FloatCase {
        float value;
        char const* text;
    } const floats[] = {{0.1f, "0.1"}, {16777216.0f, "16777216.0"}, {1.0f / 3, "0.33333334"}, {2.5f, "2.5"}};
    for (FloatCase const& c : floats)
        EXPECT_EQ(JSONStreamingObjectOutput::formatFloat(c.value).getStdString(), c.text);

    // Every double of a spread of magnitudes survives the text.
    uint64_t bits = 0x9E3779B97F4A7C15ull;
    // A fixed start value makes the sequence the same on each run.
    for (int i = 0; i < 2000; ++i) {
        bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
        // The shift leaves 53 bits, which a double holds exactly, and the exponent added lies
        // between -150 and 49. The values therefore stay below 2 to the power 102, within the
        // range of float, so the narrowing further down cannot turn them into an infinity.
        double value = std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits % 200) - 150);
        std::string text = JSONStreamingObjectOutput::formatDouble(value).getStdString();
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        float single = static_cast<float>(value);
        std::string singleText = JSONStreamingObjectOutput::formatFloat(single).getStdString();
        // The float's text is read as a double and then narrowed, and that result must equal the
        // original float.
        ASSERT_EQ(static_cast<float>(std::strtod(singleText.c_str(), nullptr)), single) << singleText;
    }
}

// JSON has no infinities and no NaN: an infinity becomes a number beyond the double range, which the
// reader (scalar and array) takes back as the infinity; a NaN, which no number text reads back as, is
// refused before anything of it is printed.
TEST(JSONStreamingObjectOutputTest, InfinitiesReadBackAndNaNIsRefused) {
    // The largest double is about 1.8e308, so 1e+999 overflows to an infinity when it is read.
    // Float and double share this text.
    double const inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(JSONStreamingObjectOutput::formatDouble(inf).getStdString(), "1e+999");
    EXPECT_EQ(JSONStreamingObjectOutput::formatDouble(-inf).getStdString(), "-1e+999");
    EXPECT_EQ(JSONStreamingObjectOutput::formatFloat(std::numeric_limits<float>::infinity()).getStdString(), "1e+999");
    EXPECT_EQ(JSONStreamingObjectOutput::formatFloat(-std::numeric_limits<float>::infinity()).getStdString(),
              "-1e+999");

    for (double value : {inf, -inf}) {
        Writer writer;
        writer->writeDouble(value);
        EXPECT_EQ(input(writer.text())->readDouble(), value);
        Writer single;
        single->writeFloat(static_cast<float>(value));
        EXPECT_EQ(input(single.text())->readFloat(), static_cast<float>(value));
    }
    Writer array;
    std::vector<double> const written{1.5, inf, -inf};
    array->writeDoubleArray(&written);
    SmartPtr<JSONStreamingObjectInput> in = input(array.text());
    // This call has to come first: it reads the wrapper up to its data and reports the element
    // type, which leaves the reader at the bracket where readDoubleArray starts.
    ASSERT_EQ(in->readPropertyValueType(), TypeIdentifier::DOUBLE_ARRAY);
    std::vector<double> read;
    in->readDoubleArray(&read);
    EXPECT_EQ(read, written);

    // Both signs are tried, because a check on the sign or on printed text could let one of them
    // through.
    for (double nan : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
        Writer writer;
        try {
            writer->writeDouble(nan);
            FAIL() << writer.text();
        } catch (base::core::IOException const& e) {
            EXPECT_EQ(e.getMessage(), String("A NaN cannot be written as JSON: the format has no form for it"));
        }
        // The writer is still usable for this query after the exception, and the empty text shows
        // that no part of the number was put out before the refusal.
        EXPECT_EQ(writer.text(), "");
        EXPECT_THROW(JSONStreamingObjectOutput::formatFloat(std::numeric_limits<float>::quiet_NaN()),
                     base::core::IOException);
    }
}

TEST(JSONSerializationFormatTest, TheUTF8FormatIsOneInstanceOnUTF8) {
    JSONSerializationFormat* format = JSONSerializationFormat::getUTF8Format();
    EXPECT_EQ(format, JSONSerializationFormat::getUTF8Format());
    EXPECT_EQ(format->getTextEncoding(), base::core::TextEncoding::getUTF8());
    // A format created with a null encoding reports null; it does not fall back to UTF-8.
    SmartPtr<JSONSerializationFormat> latin = JSONSerializationFormat::create(nullptr);
    EXPECT_EQ(latin->getTextEncoding(), nullptr);
}

// ---- Reader

TEST_F(ObjectModelTest, ATreeWrittenAsJSONReadsBackAsAnEqualTree) {
    std::vector<SmartPtr<ModelObject>> keep;
    SmartPtr<Node> root = makeTree(keep);
    std::string text = asJSON(root.get());
    SmartPtr<JSONStreamingObjectInput> in = input(text);
    SmartPtr<ModelObject> read = model->readObject(in.get());
    // The cast is unchecked and rests on the text naming the node class for its outermost object.
    auto* copy = static_cast<NodeBase*>(read.get());
    ASSERT_EQ(copy->getChildCount(), 2u);
    NodeBase* a = copy->getChildAt(0);
    NodeBase* b = copy->getChildAt(1);
    // Comparing pointers shows that references were resolved to the newly read objects, including
    // the link to the root that was still being read at that point.
    EXPECT_EQ(a->getLink(), copy);
    EXPECT_EQ(b->getLink(), a);
    EXPECT_EQ(b->getLabel(), String("b \"quoted\"\t\u00fc"));
    ASSERT_NE(b->getAttachment(), nullptr);
    EXPECT_EQ(b->getAttachment()->getLabel(), String("c"));
    EXPECT_TRUE(b->isWantsRemovals());
    EXPECT_TRUE(copy->isNotifies());
    // Equal text also means equal numbering, since object_id and the references that use it are
    // part of it.
    EXPECT_EQ(asJSON(read.get()), text);
    EXPECT_EQ(encode(read.get()), encode(root.get()));
}

TEST_F(ObjectModelTest, ArraysOfEveryKindSurviveTheJSONText) {
    testmodel::SampleDataClass* c = testmodel::SampleDataClass::getInstance();
    // The fields are filled directly through the attribute definitions, with values at the edges:
    // 255 and 200 are printed as -1 and -56 and must return as unsigned bytes, the shorts are the
    // limits of 16 bits, and -0.0f must keep its sign. The names mix a character that stays raw
    // with one that is written as an escape.
    SmartPtr<ModelObject> data(c->allocate());
    *c->getFlagsAttributeDefinition()->getFieldPointer(data.get()) = {true, false};
    *c->getBytesAttributeDefinition()->getFieldPointer(data.get()) = {0, 255, 200};
    *c->getShortsAttributeDefinition()->getFieldPointer(data.get()) = {-32768, 32767};
    *c->getIntsAttributeDefinition()->getFieldPointer(data.get()) = {1, -1, 2147483647};
    *c->getLongsAttributeDefinition()->getFieldPointer(data.get()) = {-(1LL << 62)};
    *c->getFloatsAttributeDefinition()->getFieldPointer(data.get()) = {0.1f, 1.0f / 3, -0.0f};
    *c->getDoublesAttributeDefinition()->getFieldPointer(data.get()) = {0.1 + 0.2, 1234567, 1e-300};
    *c->getNamesAttributeDefinition()->getFieldPointer(data.get()) = {String("a"), String("\u00fc\u4e2d")};
    SmartPtr<JSONStreamingObjectInput> in = input(asJSON(data.get()));
    SmartPtr<ModelObject> read = model->readObject(in.get());
    EXPECT_EQ(encode(read.get()), encode(data.get()));
}

// The application's JSON texts come from a regular JSON library: quoted member names, no object_id.
TEST_F(ObjectModelTest, AnEnvelopeFromPythonsJSONModuleReadsLikeTheBareWordForm) {
    // The script uses single quotes throughout because the shell command wraps it in double
    // quotes. The backslash before u reaches Python unchanged, which decodes it; json.dumps by
    // default escapes the character again in its output.
    char const* script =
        "import json,sys;sys.stdout.write(json.dumps({'class':'test_objects.node(1021)','data':{"
        "'label(4870)':'p\\u00fc','notifies':True,'children':[{'class':'test_objects.node','data':{'label':'kid',"
        "'numbers':{'type':'int32[]','data':[1,2,3]}}}]}}))";
    std::string command = std::string("python3 -c \"") + script + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string fromPython;
    char buffer[256];
    // fread returns 0 at the end of the output, which ends the loop; a short last block is still
    // appended with its real length.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        fromPython.append(buffer, n);
    // The status is that of the shell command, so a missing python3 or a failing script fails the
    // test here and is not mistaken for a reader problem.
    ASSERT_EQ(pclose(pipe), 0);
    // Makes sure the text really has quoted member names, as otherwise the comparison below would
    // not cover that form.
    ASSERT_NE(fromPython.find("\"class\": "), std::string::npos);

    // Holds the same content with every liberty the reader allows: a missing comma between
    // properties, array numbers separated by spaces, a trailing comma and an object_id of 9. That
    // number leaves no trace, because ids are given out anew when the object is written.
    std::string bare = nodeText("\"label(4870)\" : \"p\\u00fc\" \"notifies\" : true, \"children\" : [ { class : "
                                "\"test_objects.node\", object_id : 9, data : { \"label\" : \"kid\" \"numbers\" : { "
                                "type : \"int32[]\", data : [1 2 3,] } } } ] ");
    SmartPtr<JSONStreamingObjectInput> pythonInput = input(fromPython);
    SmartPtr<ModelObject> fromPythonRead = model->readObject(pythonInput.get());
    SmartPtr<JSONStreamingObjectInput> bareInput = input(bare);
    SmartPtr<ModelObject> bareRead = model->readObject(bareInput.get());
    auto* node = static_cast<NodeBase*>(fromPythonRead.get());
    EXPECT_EQ(node->getLabel(), String("p\u00fc"));
    EXPECT_TRUE(node->isNotifies());
    ASSERT_EQ(node->getChildCount(), 1u);
    EXPECT_EQ(node->getChildAt(0)->getLabel(), String("kid"));
    EXPECT_EQ(asJSON(fromPythonRead.get()), asJSON(bareRead.get()));
}

TEST(JSONStreamingObjectInputTest, CommasAreOptionalBetweenPropertiesAndRequiredBetweenListItems) {
    for (char const* text : {"{ class : \"m.k\", data : { \"a\" : 1 \"b\" : 2 } }",
                             "{ class : \"m.k\", data : { \"a\" : 1, \"b\" : 2, } }"}) {
        SmartPtr<JSONStreamingObjectInput> in = input(text);
        // Reading the object's start goes past the class and the opening of data, so the next call
        // can ask at once for the end or for a property.
        EXPECT_EQ(in->readObjectBegin().getClassName(), String("m.k"));
        for (char const* name : {"a", "b"}) {
            ASSERT_FALSE(in->isEndOfObject());
            EXPECT_EQ(in->readPropertyBegin().getName(), String(name));
            // Asking for the type does not consume a number: readByte afterwards still finds it.
            EXPECT_EQ(in->readPropertyValueType(), TypeIdentifier::BYTE);
            in->readByte();
            in->readPropertyEnd();
        }
        EXPECT_TRUE(in->isEndOfObject());
        in->readObjectEnd();
    }
    // The first null is consumed when its type is asked for. The second query then needs a comma
    // or the closing bracket, finds another null and throws.
    SmartPtr<JSONStreamingObjectInput> in = input("[ null null ]");
    in->readObjectListBegin();
    EXPECT_EQ(in->readObjectListItemType(), TypeIdentifier::NULL_OBJECT);
    EXPECT_THROW(in->readObjectListItemType(), pindra::json_io::UnexpectedTokenException);
}

TEST(JSONStreamingObjectInputTest, AValueIsTypedByItsNarrowestToken) {
    // Integers take the smallest type that holds them: 300 is beyond a byte, 70000 beyond 32767
    // and 5000000000 beyond 2147483647. A decimal point makes a double. For a brace the first
    // member name decides, quoted or bare, and with type its string decides; the texts stop where
    // the choice is made.
    struct Case {
        char const* value;
        TypeIdentifier* type;
    } const cases[] = {
        {"5", TypeIdentifier::BYTE},
        {"300", TypeIdentifier::INT16},
        {"70000", TypeIdentifier::INT32},
        {"5000000000", TypeIdentifier::INT64},
        {"5.0", TypeIdentifier::DOUBLE},
        {"true", TypeIdentifier::BOOL},
        {"\"x\"", TypeIdentifier::STRING},
        {"[", TypeIdentifier::OBJECT_LIST},
        {"{ class", TypeIdentifier::OBJECT},
        {"{ \"object_ref\"", TypeIdentifier::OBJECT_REFERENCE},
        {"{ ext_object_ref", TypeIdentifier::EXTERNAL_OBJECT_REFERENCE},
        {"{ type : \"double[]\", data : [", TypeIdentifier::DOUBLE_ARRAY},
        {"{ \"type\" : \"map<string,object>\", \"data\" : {", TypeIdentifier::STRING_TO_OBJECT_MAP},
    };
    for (Case const& c : cases) {
        SmartPtr<JSONStreamingObjectInput> in = input(c.value);
        EXPECT_EQ(in->readPropertyValueType(), c.type) << c.value;
    }
    // null is consumed; a double without a point is no real literal.
    SmartPtr<JSONStreamingObjectInput> in = input("null 7");
    EXPECT_EQ(in->readPropertyValueType(), TypeIdentifier::NULL_OBJECT);
    EXPECT_EQ(in->readByte(), 7);
    try {
        input("5")->readDouble();
        FAIL();
    } catch (pindra::json_io::UnexpectedTokenException const& e) {
        // Line and column count from 1 and the offset from 0, so the first character is at 1, 1
        // and 0.
        EXPECT_EQ(e.getMessage(),
                  String("Unexpected byte literal token with text \"5\" at line 1, column 1, offset 0."));
        EXPECT_EQ(e.getExpected(), String("real literal"));
    }
    // Array elements accept integers for reals.
    std::vector<double> values;
    // The text begins where readPropertyValueType would have left the reader, after the wrapper's
    // head; the last brace closes that wrapper. Commas between numbers may be missing, and one may
    // trail.
    input("[1 2.5,3,] }")->readDoubleArray(&values);
    EXPECT_EQ(values, (std::vector<double>{1, 2.5, 3}));
}

TEST(JSONStreamingObjectInputTest, ClassAndPropertyTextsSplitIntoNameAndId) {
    struct Case {
        char const* text;
        char const* name;
        int32_t id;
    } const cases[] = {{"12", "", 12}, {"mod.X", "mod.X", 0}, {"mod.X(7)", "mod.X", 7}, {"(3)", "", 3}};
    for (Case const& c : cases) {
        // The same text serves as class and as property key, so both are held to one way of
        // splitting. Digits alone are an id with an empty name, and a name alone has id 0.
        SmartPtr<JSONStreamingObjectInput> in =
            input(std::string("{ class : \"") + c.text + "\", data : { \"" + c.text + "\" : 1 } }");
        ClassIdentifier classId = in->readObjectBegin();
        EXPECT_EQ(classId.getClassName(), String(c.name));
        EXPECT_EQ(classId.getClassID(), static_cast<uint32_t>(c.id));
        PropertyIdentifier property = in->readPropertyBegin();
        EXPECT_EQ(property.getName(), String(c.name));
        EXPECT_EQ(property.getId(), c.id);
    }
}

TEST(JSONStreamingObjectInputTest, EachMalformedStructureRaisesItsException) {
    // Returns the dynamic type name of the exception, so a test sees the exact class and not just
    // the common base. The empty string means that nothing was thrown; exceptions outside
    // SerializationException pass through and fail the test.
    auto failure = [](std::string const& text, auto read) -> std::string {
        try {
            read(input(text).get());
        } catch (SerializationException const& e) {
            return typeid(e).name();
        }
        return "";
    };
    auto valueType = [](JSONStreamingObjectInput* in) { in->readPropertyValueType(); };
    // The list has to be opened before an item can be asked for, so a failure may come from either
    // call.
    auto itemType = [](JSONStreamingObjectInput* in) {
        in->readObjectListBegin();
        in->readObjectListItemType();
    };
    using namespace pindra::json_io;
    // ext_object_ref is valid as a member name but not as the value of type, hence the unknown
    // type and not an unexpected identifier.
    EXPECT_EQ(failure("{ type : \"ext_object_ref\", data : 1 }", valueType),
              typeid(UnknownTypeIdentifierException).name());
    EXPECT_EQ(failure("{ kind : 1 }", valueType), typeid(UnexpectedIdentifierException).name());
    EXPECT_EQ(failure("]", valueType), typeid(UnexpectedTokenException).name());
    EXPECT_EQ(failure("[ 5 ]", itemType), typeid(InvalidItemFoundInObjectListException).name());
    EXPECT_EQ(failure("\"abc", valueType), typeid(ScannerException).name());
    EXPECT_EQ(failure("\"a\\q\"", valueType), typeid(ScannerException).name());

    // A string item is typed as a reference, which then needs the brace form.
    SmartPtr<JSONStreamingObjectInput> in = input("[ \"r\" ]");
    in->readObjectListBegin();
    EXPECT_EQ(in->readObjectListItemType(), TypeIdentifier::OBJECT_REFERENCE);
    EXPECT_THROW(in->readObjectReference(), UnexpectedTokenException);

    // The scanner's error is the cause.
    try {
        // The 5 is well formed; the failure comes from the string behind it, since the scanner is
        // one token ahead of the value being returned.
        input("5 \"open")->readByte();
        FAIL();
    } catch (ScannerException const& e) {
        EXPECT_EQ(e.getMessage(), String("Scanner error"));
        // The cast gives null both for a missing cause and for one of another type, so this checks
        // presence and type together.
        EXPECT_NE(dynamic_cast<base::json_scanner::JSONScanner::UnterminatedStringException const*>(e.getCause()),
                  nullptr);
    }
}

// Text from outside must never stop the process: each of these is a SerializationException.
TEST_F(ObjectModelTest, BadJSONFromOutsideRaisesASerializationException) {
    // Gives the message of a SerializationException, or the empty string if the read succeeded.
    // Any other exception is recorded as a failure on the spot and also yields the empty string.
    auto read = [this](std::string const& text) -> std::string {
        try {
            // The stream's SmartPtr is a temporary that ends with this statement, so the read
            // below relies on the object input holding a reference of its own.
            SmartPtr<pindra::io::ObjectInput> in(JSONSerializationFormat::getUTF8Format()->createObjectInput(
                SmartPtr<base::core::InputStream>(new base::core::StringInputStream(String(text.c_str()))).get()));
            model->readObject(in.get());
        } catch (SerializationException const& e) {
            return e.getMessage().getStdString();
        } catch (base::core::Exception const& e) {
            ADD_FAILURE() << typeid(e).name() << " " << e.getMessage().getStdString() << " for " << text;
        } catch (...) {
            ADD_FAILURE() << "other for " << text;
        }
        return "";
    };
    // A thousand objects are opened inside one another and none is closed. The read has to end in
    // a SerializationException, whether it stops at the depth or at the missing end.
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "{ class : \"test_objects.node\", data : { \"attachment\" : ";
    // The entries fail at different stages: identification texts, tokens, separators and, with the
    // number 5 for a label, the conversion of a well-formed value. The last one points into deep,
    // which must stay unchanged while the array is used.
    char const* bad[] = {
        "",
        "{ class : \"\", data : { } }",
        "{ class : \"0\", data : { } }",
        "{ class : \"test_objects.node(x)\", data : { } }",
        "{ class : \"99999999999\", data : { } }",
        "{ class : \"test_objects.node\", data : { \"\" : 1 } }",
        "{ class : \"test_objects.node\", data : { \"label(\" : \"a\" } }",
        "{ class : \"test_objects.node\", data : { \"label\" : - } }",
        "{ class : \"test_objects.node\", data : { \"label\" : \"a\\q\" } }",
        "{ class : \"test_objects.node\", data : { \"label\" : 5 } }",
        "{ class : \"test_objects.node\", data : { \"children\" : [ null 1 ] } }",
        "{ class : \"test_objects.node\", data : { \"label\" : ! } }",
        deep.c_str(),
    };
    for (char const* text : bad)
        EXPECT_NE(read(text), "") << text;
    EXPECT_EQ(read("{ class : \"test_objects.node\", data : { \"label\" : \"a\\q\" } }"), "Scanner error");
    // The position is that of the string token, including its quote: ten characters come before
    // it, which gives offset 10 and column 11.
    EXPECT_EQ(read("{ class : \"\", data : { } }"),
              "Missing class or property identification at line 1, column 11, offset 10.");

    // A well-formed label that the class does not have is skipped with its value, whatever it is.
    EXPECT_EQ(read(nodeText("\"nosuch\" : { class : \"test_objects.node\", data : { \"x\" : [ null ] } }, "
                            "\"other(4999)\" : { type : \"int64[]\", data : [1] }")),
              "");

    // Every truncation of a real text (at a character boundary) is a serialisation failure.
    std::vector<SmartPtr<ModelObject>> keep;
    SmartPtr<Node> root = makeTree(keep);
    std::string text = asJSON(root.get());
    // The character at length is the first one cut off. If its top bits are 10, it continues a
    // UTF-8 sequence and the cut would split a character; for bytes C3 BC, a cut before BC is left
    // out. Line breaks and tabs are pure layout, because a tab inside a label is written as an
    // escape.
    for (size_t length = 0; length + 1 < text.size(); ++length)
        if (text[length] != '\n' && text[length] != '\t' && (text[length] & 0xC0) != 0x80) {
            ASSERT_NE(read(text.substr(0, length)), "") << length;
        }
    // The uncut text must read, which shows that the failures above came from the cuts.
    EXPECT_EQ(read(text), "");
}

TEST_F(ObjectModelTest, AnInt64TooLargeForAnInt32PropertyFailsWithTheConversionMessage) {
    SmartPtr<JSONStreamingObjectInput> in =
        input("{ class : \"test_objects.anonymous\", data : { \"value\" : 5000000000 } }");
    try {
        // 5000000000 is above 2147483647, so the token is typed as int64 and the failure arises
        // when the value is converted for the property. The checks look only for the two type
        // names and leave the rest of the wording free.
        model->readObject(in.get());
        FAIL();
    } catch (SerializationException const& e) {
        std::string message = e.getMessage().getStdString();
        EXPECT_NE(message.find("int64"), std::string::npos) << message;
        EXPECT_NE(message.find("int32"), std::string::npos) << message;
    }
}

// The seeds of the JSON reader's fuzz target are the writer's texts, one from python3's json module and
// one the fuzzer found: a label holding a code point above U+10FFFF, which comes back as U+FFFD.
TEST_F(ObjectModelTest, EveryJSONFuzzSeedReadsAndTheWritersSeedsWriteBackToThemselves) {
    // PINDRA_FUZZ_CORPUS must be a string literal set by the build, as it is joined with the
    // literal behind it.
    std::vector<base::core::FilePath> seeds =
        base::core::fs.listChildPaths(base::core::FilePath(PINDRA_FUZZ_CORPUS "/../corpus-json"));
    // Without a lower bound, an empty directory would let the loop pass without reading anything.
    EXPECT_GE(seeds.size(), 10u);
    for (base::core::FilePath const& seed : seeds) {
        std::string name = seed.getPath().getStdString();
        SmartPtr<base::core::InputStream> file = base::core::fs.createInputStream(seed, nullptr);
        // The string is sized to the file first, since readReqBytes fills exactly the bytes it is
        // given.
        std::string text(base::core::fs.getFileLength(seed), '\0');
        file->readReqBytes(reinterpret_cast<uint8_t*>(text.data()), text.size());
        SmartPtr<JSONStreamingObjectInput> in = input(text);
        SmartPtr<ModelObject> object;
        try {
            object = model->readObject(in.get());
        } catch (base::core::Exception const& e) {
            ADD_FAILURE() << name << ": " << e.getMessage().getStdString();
            // No object was read, so the comparisons are skipped, and the remaining seeds still
            // run.
            continue;
        }
        // The seed's path selects the check. A path with neither this mark nor python in it must
        // hold exactly the text the writer would produce; for python seeds a successful read is
        // enough, since their layout differs. U+FFFD lies above U+00FF and is therefore expected
        // as an escape.
        if (name.find("label-above-10ffff") != std::string::npos) {
            EXPECT_NE(asJSON(object.get()).find("\"p\\ufffdq\""), std::string::npos) << name;
        } else if (name.find("python") == std::string::npos) {
            EXPECT_EQ(asJSON(object.get()), text) << name;
        }
    }
}
