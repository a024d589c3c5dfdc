// A big-endian input over another stream that keeps a copy of the bytes read while recording is on,
// so that the stand-in can report exactly what the engine wrote for a handshake or a message. One
// thread at a time, like every input stream.
#pragma once

#include "base/core/InputStream.h"

#include <cstdint>
#include <vector>

namespace standin {

class RecordingInputStream : public base::core::AbstractInputStream {
public:
    explicit RecordingInputStream(base::core::InputStream* source)
        : AbstractInputStream(nullptr, base::core::BIG), mSource(source) {}

    size_t readBytes(uint8_t* dst, size_t maxCount) override {
        size_t count = mSource->readBytes(dst, maxCount);
        if (mRecording)
            mRecorded.insert(mRecorded.end(), dst, dst + count);
        return count;
    }
    size_t numBytesAvailable() const override { return mSource->numBytesAvailable(); }
    void close() override { mSource->close(); }

    void startRecording() {
        mRecorded.clear();
        mRecording = true;
    }
    // The bytes read since startRecording; recording stops.
    std::vector<unsigned char> takeRecorded() {
        mRecording = false;
        std::vector<unsigned char> bytes;
        bytes.swap(mRecorded);
        return bytes;
    }

private:
    base::core::SmartPtr<base::core::InputStream> mSource;
    bool mRecording = false;
    std::vector<unsigned char> mRecorded;
};

} // namespace standin
