// The two ends of the byte traffic of one model connection as the client sees them: an object input
// that decodes whole protocol messages and an object output that encodes them. The client's response
// thread is the only reader, its request thread the only writer; close() may come from any thread and
// makes a read or write in progress on another thread fail instead of blocking.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "pindra/io/ObjectInput.h"
#include "pindra/io/ObjectOutput.h"

namespace pindra::protocol {

class ServerConnection : public base::core::Object {
public:
    virtual pindra::io::ObjectInput* getObjectInput() const = 0;
    virtual pindra::io::ObjectOutput* getObjectOutput() const = 0;
    // Ends the connection in both directions; a second call changes nothing.
    virtual void close() = 0;
    // Builds the decoder and the encoder over the two byte streams.
    virtual void initConnection(base::core::InputStream* in, base::core::OutputStream* out) = 0;
};

} // namespace pindra::protocol
