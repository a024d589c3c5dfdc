// The JSON text encoding of model objects (JSONStreamingObjectOutput / JSONStreamingObjectInput). Its
// UTF-8 instance reads the objects that the application sends as JSON text in its change requests.
#pragma once

#include "base/core/TextEncoding.h"
#include "pindra/io/SerializationFormat.h"

namespace pindra::json_io {

class JSONSerializationFormat : public pindra::io::SerializationFormat {
public:
    // The encoding is not owned.
    explicit JSONSerializationFormat(base::core::TextEncoding const* encoding) : mEncoding(encoding) {}

    static base::core::SmartPtr<JSONSerializationFormat> create(base::core::TextEncoding const* encoding);
    // The process-wide UTF-8 instance; made before main runs, immutable, any thread.
    static JSONSerializationFormat* getUTF8Format();

    base::core::TextEncoding const* getTextEncoding() const override { return mEncoding; }
    // The stream decodes its own text; the format's encoding is not consulted.
    pindra::io::ObjectInput* createObjectInput(base::core::InputStream* stream) const override;
    // Default indentation, characters above 255 escaped.
    pindra::io::ObjectOutput* createObjectOutput(base::core::OutputStream* stream) const override;

private:
    base::core::TextEncoding const* mEncoding;
};

} // namespace pindra::json_io
