/*
 * Forwards stream operations to one target while holding a recursive mutex, so threads sharing
 * this stream take turns. Each method here passes its arguments on unchanged, and the guard frees
 * the mutex on return or when the target throws. The line writers, and the char writers when given
 * a line feed, also call flushAfterLine before the mutex is freed. Code that uses the target
 * directly bypasses the mutex.
 */
#include "base/core/ThreadSafeOutputStream.h"

namespace base::core {

// The target must not be null: the base class is set up from its encoding and byte order first.
// mTarget then keeps it alive as long as this stream.
ThreadSafeOutputStream::ThreadSafeOutputStream(OutputStream* target, bool flushAfterLine)
    : OutputStream(target->getTextEncoding(), target->getEndianMode()), mTarget(target),
      mFlushAfterLine(flushAfterLine) {}

ThreadSafeOutputStream::~ThreadSafeOutputStream() = default;

// Asks the target on each call instead of using the value handed to the base class at
// construction, so the answer follows the target.
EndianMode ThreadSafeOutputStream::getEndianMode() const {
    LockGuard guard(mMutex);
    return mTarget->getEndianMode();
}

// The value is not checked for a line feed: a byte of 10 written here or through writeBytes causes
// no flushAfterLine call.
void ThreadSafeOutputStream::writeByte(uint8_t value) {
    LockGuard guard(mMutex);
    mTarget->writeByte(value);
}

void ThreadSafeOutputStream::writeBytes(uint8_t const* data, size_t count) {
    LockGuard guard(mMutex);
    mTarget->writeBytes(data, count);
}

TextEncoding const* ThreadSafeOutputStream::getTextEncoding() const {
    LockGuard guard(mMutex);
    return mTarget->getTextEncoding();
}

// A line feed inside the text does not trigger flushAfterLine either; that is left to writeLine
// and writeChar.
void ThreadSafeOutputStream::writeString(String const& text, TextEncoding const* encoding) {
    LockGuard guard(mMutex);
    mTarget->writeString(text, encoding);
}

void ThreadSafeOutputStream::writeString(String const& text) {
    LockGuard guard(mMutex);
    mTarget->writeString(text);
}

void ThreadSafeOutputStream::writeString(StringBuilder const& text, TextEncoding const* encoding) {
    LockGuard guard(mMutex);
    mTarget->writeString(text, encoding);
}

void ThreadSafeOutputStream::writeString(StringBuilder const& text) {
    LockGuard guard(mMutex);
    mTarget->writeString(text);
}

void ThreadSafeOutputStream::writeString(char const* text, TextEncoding const* encoding) {
    LockGuard guard(mMutex);
    mTarget->writeString(text, encoding);
}

void ThreadSafeOutputStream::writeString(char const* text) {
    LockGuard guard(mMutex);
    mTarget->writeString(text);
}

void ThreadSafeOutputStream::writeChar(Char c, TextEncoding const* encoding) {
    LockGuard guard(mMutex);
    mTarget->writeChar(c, encoding);
    // Runs after the write and still under the mutex, so the flush covers this character and no
    // other thread's output through this stream gets in between.
    if (c == 10u)
        flushAfterLine();
}

void ThreadSafeOutputStream::writeChar(Char c) {
    LockGuard guard(mMutex);
    mTarget->writeChar(c);
    if (c == 10u)
        flushAfterLine();
}

// Text and line end reach the target in one call under one lock; splitting it into two calls on
// this stream would let another thread write between them. If the target throws, the flush is
// skipped.
void ThreadSafeOutputStream::writeLine(String const& text, TextEncoding const* encoding) {
    LockGuard guard(mMutex);
    mTarget->writeLine(text, encoding);
    flushAfterLine();
}

void ThreadSafeOutputStream::writeLine(String const& text) {
    LockGuard guard(mMutex);
    mTarget->writeLine(text);
    flushAfterLine();
}

void ThreadSafeOutputStream::writeLine(StringBuilder const& text, TextEncoding const* encoding) {
    LockGuard guard(mMutex);
    mTarget->writeLine(text, encoding);
    flushAfterLine();
}

void ThreadSafeOutputStream::writeLine(StringBuilder const& text) {
    LockGuard guard(mMutex);
    mTarget->writeLine(text);
    flushAfterLine();
}

void ThreadSafeOutputStream::writeLine(char const* text, TextEncoding const* encoding) {
    LockGuard guard(mMutex);
    mTarget->writeLine(text, encoding);
    flushAfterLine();
}

void ThreadSafeOutputStream::writeLine(char const* text) {
    LockGuard guard(mMutex);
    mTarget->writeLine(text);
    flushAfterLine();
}

void ThreadSafeOutputStream::writeLine() {
    LockGuard guard(mMutex);
    mTarget->writeLine();
    flushAfterLine();
}

void ThreadSafeOutputStream::writeBinaryString(String const& text) {
    LockGuard guard(mMutex);
    mTarget->writeBinaryString(text);
}

void ThreadSafeOutputStream::writeBool(bool value) {
    LockGuard guard(mMutex);
    mTarget->writeBool(value);
}

void ThreadSafeOutputStream::writeInt32LE(int32_t v) {
    LockGuard guard(mMutex);
    mTarget->writeInt32LE(v);
}

void ThreadSafeOutputStream::writeInt32BE(int32_t v) {
    LockGuard guard(mMutex);
    mTarget->writeInt32BE(v);
}

void ThreadSafeOutputStream::writeInt32(int32_t v, EndianMode mode) {
    LockGuard guard(mMutex);
    mTarget->writeInt32(v, mode);
}

void ThreadSafeOutputStream::writeInt32Native(int32_t v) {
    LockGuard guard(mMutex);
    mTarget->writeInt32Native(v);
}

void ThreadSafeOutputStream::writeInt32(int32_t v) {
    LockGuard guard(mMutex);
    mTarget->writeInt32(v);
}

void ThreadSafeOutputStream::writeInt64Native(int64_t v) {
    LockGuard guard(mMutex);
    mTarget->writeInt64Native(v);
}

void ThreadSafeOutputStream::writeInt64BE(int64_t v) {
    LockGuard guard(mMutex);
    mTarget->writeInt64BE(v);
}

void ThreadSafeOutputStream::writeInt64LE(int64_t v) {
    LockGuard guard(mMutex);
    mTarget->writeInt64LE(v);
}

void ThreadSafeOutputStream::writeInt64(int64_t v, EndianMode mode) {
    LockGuard guard(mMutex);
    mTarget->writeInt64(v, mode);
}

void ThreadSafeOutputStream::writeFloat(float v) {
    LockGuard guard(mMutex);
    mTarget->writeFloat(v);
}

void ThreadSafeOutputStream::flush() {
    LockGuard guard(mMutex);
    mTarget->flush();
}

// Keeps the reference to the target, so later calls are still forwarded and the target decides
// what they do.
void ThreadSafeOutputStream::close() {
    LockGuard guard(mMutex);
    mTarget->close();
}

} // namespace base::core
