#pragma once

#include "base/core/Object.h"

namespace base::core {
class InputStream;
class OutputStream;
class TextEncoding;
} // namespace base::core

namespace pindra::io {

class ObjectInput;
class ObjectOutput;

// Makes the object input or output of one encoding over a byte stream.
class SerializationFormat : public base::core::Object {
public:
    // A new input, owned by the caller's smart pointer.
    virtual ObjectInput* createObjectInput(base::core::InputStream* stream) const = 0;
    virtual ObjectOutput* createObjectOutput(base::core::OutputStream* stream) const = 0;
    // The text encoding that files of this format are opened with; null for binary formats.
    virtual base::core::TextEncoding const* getTextEncoding() const { return nullptr; }
};

} // namespace pindra::io
