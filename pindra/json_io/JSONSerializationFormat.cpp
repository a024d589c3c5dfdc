#include "pindra/json_io/JSONSerializationFormat.h"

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
JSONSerializationFormat* const sUTF8Format = JSONSerializationFormat::getUTF8Format();

} // namespace

pindra::io::ObjectInput* JSONSerializationFormat::createObjectInput(base::core::InputStream* stream) const {
    return JSONStreamingObjectInput::create(stream);
}

pindra::io::ObjectOutput* JSONSerializationFormat::createObjectOutput(base::core::OutputStream* stream) const {
    return JSONStreamingObjectOutput::create(stream, true);
}

} // namespace pindra::json_io
