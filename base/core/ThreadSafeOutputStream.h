// An output stream that any thread may write to: every operation below holds one recursive mutex for
// its whole duration, so a line reaches the target as one unit and lines of different threads never
// interleave. Operations not overridden here (the Int16 writes, the double writes, ...) run unlocked
// and lock once per lower-level call; several calls of one thread are not kept together.
// Lock order: this stream's mutex, then whatever the target locks.
#pragma once

#include "base/core/Mutex.h"
#include "base/core/OutputStream.h"

namespace base::core {

class ThreadSafeOutputStream : public OutputStream {
public:
    // flushAfterLine: flush the target after every line (and after every line feed written as a char).
    ThreadSafeOutputStream(OutputStream* target, bool flushAfterLine);
    // Releases the target without flushing it.
    ~ThreadSafeOutputStream() override;

    using OutputStream::writeFloat;
    using OutputStream::writeInt64;

    EndianMode getEndianMode() const override;
    void writeByte(uint8_t value) override;
    void writeBytes(uint8_t const* data, size_t count) override;
    TextEncoding const* getTextEncoding() const override;
    void writeString(String const& text, TextEncoding const* encoding) override;
    void writeString(String const& text) override;
    void writeString(StringBuilder const& text, TextEncoding const* encoding) override;
    void writeString(StringBuilder const& text) override;
    void writeString(char const* text, TextEncoding const* encoding) override;
    void writeString(char const* text) override;
    void writeChar(Char c, TextEncoding const* encoding) override;
    void writeChar(Char c) override;
    void writeLine(String const& text, TextEncoding const* encoding) override;
    void writeLine(String const& text) override;
    void writeLine(StringBuilder const& text, TextEncoding const* encoding) override;
    void writeLine(StringBuilder const& text) override;
    void writeLine(char const* text, TextEncoding const* encoding) override;
    void writeLine(char const* text) override;
    void writeLine() override;
    void writeBinaryString(String const& text) override;
    void writeBool(bool value) override;
    void writeInt32LE(int32_t v) override;
    void writeInt32BE(int32_t v) override;
    void writeInt32(int32_t v, EndianMode mode) override;
    void writeInt32Native(int32_t v) override;
    void writeInt32(int32_t v) override;
    void writeInt64Native(int64_t v) override;
    void writeInt64BE(int64_t v) override;
    void writeInt64LE(int64_t v) override;
    void writeInt64(int64_t v, EndianMode mode) override;
    void writeFloat(float v) override;
    void flush() override;
    void close() override;

    OutputStream* getTarget() const { return mTarget.get(); }

private:
    void flushAfterLine() {
        if (mFlushAfterLine)
            mTarget->flush();
    }

    SmartPtr<OutputStream> mTarget;
    bool mFlushAfterLine;
    mutable RecursiveMutex mMutex;
};

} // namespace base::core
