// libFuzzer target: arbitrary UTF-8 text through the JSON object reader into the test modules
// ("test_model", "test_model_ext", "test_objects"), as the model protocol reads the JSON objects of the
// application's change requests. Bad text must end in a pindra::io::SerializationException and nothing
// else; whatever reads must write as JSON, read back and write the same text again, and write the same
// compact-binary bytes as the object first read (but for code points above 0x10FFFF, which the JSON
// writer gives as U+FFFD). A crash, a sanitizer report, any other exception (uncaught, it ends the run)
// or a trap below is a finding. Seeds: pindra/fuzz/corpus-json.
#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/io/ObjectInput.h"
#include "pindra/io/SerializationException.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "pindra/test/TestObjectsModule.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;

// Made once; it lives until the process ends.
pindra::core::Model* testModel() {
    static pindra::core::Model* const model = [] {
        auto* made = new pindra::core::Model;
        made->incrementRefCount();
        testmodel::TestModelExtensionModule::registerModule(made);
        testmodel::TestObjectsModule::registerModule(made);
        return made;
    }();
    return model;
}

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

SmartPtr<ModelObject> readText(String const& text) {
    SmartPtr<base::core::InputStream> stream(new base::core::StringInputStream(text));
    SmartPtr<pindra::io::ObjectInput> input(
        pindra::json_io::JSONSerializationFormat::getUTF8Format()->createObjectInput(stream.get()));
    return testModel()->readObject(input.get());
}

std::vector<unsigned char> bytesOf(ModelObject const* object) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes);
    return bytes;
}

// Code points above 0x10FFFF: the UTF-8 decoder takes values up to 0x1FFFFF, but no encoding holds them
// (the UTF-8 encoder leaves them out, UTF-16 has no pair for them), and the JSON writer, which escapes
// every code point above 255, writes U+FFFD for them. Answers whether the text holds any; `replaced` is
// the text with U+FFFD in their place.
bool beyondUnicode(String const& text, String& replaced) {
    bool found = false;
    base::core::StringBuilder with;
    for (uint64_t i = 0; i < text.getLength(); ++i) {
        base::core::Char const c = text.getCharAt(i);
        found = found || uint32_t(c) > 0x10FFFF;
        with.append(uint32_t(c) > 0x10FFFF ? base::core::Char(0xFFFDu) : c);
    }
    if (found)
        replaced = String(with);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    // The protocol hands the reader decoded text; bytes that are no UTF-8 never get that far.
    String text;
    try {
        text = String(std::string(reinterpret_cast<char const*>(data), size));
    } catch (base::core::TextDecodingException const&) {
        return 0;
    }
    SmartPtr<ModelObject> object;
    try {
        object = readText(text);
    } catch (pindra::io::SerializationException const&) {
        return 0;
    }
    String written = object->asText(pindra::json_io::JSONSerializationFormat::getUTF8Format());
    SmartPtr<ModelObject> again = readText(written);
    require(again->asText(pindra::json_io::JSONSerializationFormat::getUTF8Format()) == written);
    // Code points above 0x10FFFF (only text values can hold them) come back from the JSON text as U+FFFD:
    // the object read back must be what the text with U+FFFD in their place reads as, and nothing else
    // may differ from the object first read.
    SmartPtr<ModelObject> expected = object;
    String replaced;
    if (beyondUnicode(text, replaced)) {
        expected = readText(replaced);
        require(expected->asText(pindra::json_io::JSONSerializationFormat::getUTF8Format()) == written);
    }
    require(bytesOf(again.get()) == bytesOf(expected.get()));
    pindra::core::ClassDefinition::checkInvariants(object.get());
    return 0;
}
