#include "pindra/json_io/JSONSerializationFormat.h"

#include "base/core/ProcessStart.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"
#include "pindra/json_io/JSONStreamingObjectOutput.h"

namespace pindra::json_io {

base::core::SmartPtr<JSONSerializationFormat> JSONSerializationFormat::create(base::core::TextEncoding const* encoding) {
    return base::core::SmartPtr<JSONSerializationFormat>(new JSONSerializationFormat(encoding));
}

JSONSerializationFormat* JSONSerializationFormat::getUTF8Format() {
    // The function-local static is the once-only guard; its pointer holds the instance's own reference
    // and releases it at exit.
    static base::core::SmartPtr<JSONSerializationFormat> const instance =
        create(base::core::TextEncoding::getUTF8());
    return instance.get();
}

namespace {

// Made during static initialisation, so that the instance exists before main runs.
struct Utf8FormatAtStart {
    Utf8FormatAtStart() { JSONSerializationFormat::getUTF8Format(); }
};
Utf8FormatAtStart const utf8FormatAtStart QUENDA_AT_PROCESS_START_AFTER(4, 10);

} // namespace

pindra::io::ObjectInput* JSONSerializationFormat::createObjectInput(base::core::InputStream* stream) const {
    return JSONStreamingObjectInput::create(stream);
}

pindra::io::ObjectOutput* JSONSerializationFormat::createObjectOutput(base::core::OutputStream* stream) const {
    return JSONStreamingObjectOutput::create(stream, true);
}

} // namespace pindra::json_io
