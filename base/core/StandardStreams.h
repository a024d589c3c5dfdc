// The three process-wide standard streams and the time-stamped log line.
//
// getOut() and getError() are thread-safe streams over a 1024-byte buffer over std::cout / std::cerr,
// flushed after every line, so any thread may print whole lines that never interleave with another
// thread's. All three streams are UTF-8, big-endian, created during static initialisation (a later first
// call creates the stream then, exactly once) and never destroyed. Errors of std::cout and std::cerr
// are ignored. Any thread.
#pragma once

#include "base/core/IndentableOutput.h"
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "base/core/ThreadSafeOutputStream.h"

#include <cstdint>

namespace base::core {

// Plain pointers: take a SmartPtr to keep one.
OutputStream* getOut();
OutputStream* getError();
AbstractInputStream* getIn();

// The time since the application start as "[hours:minutes:seconds.milliseconds]", no padding: [0:3:7.45].
String getTimeMicrosSinceApplicationStartFormatted();
// The same form for an elapsed time in nanoseconds.
String formatElapsedTime(uint64_t elapsedNanos);
// One line on getOut(): the formatted time, a space, the message; flushed at once.
void logWithProcessTime(String const& message);

} // namespace base::core
