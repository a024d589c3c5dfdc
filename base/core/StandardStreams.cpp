#include "base/core/StandardStreams.h"

#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"
#include "base/core/Time.h"

#include <iostream>

namespace base::core {

namespace {

// The process keeps one reference for ever: the standard streams outlive every static destructor.
template <typename T>
T* keepForever(T* stream) {
    stream->incrementRefCount();
    return stream;
}

OutputStream* createStandardOutput(std::ostream* stream) {
    // checkErrors off: a closed or full terminal must not turn diagnostics into exceptions.
    auto* console = new StdOutputStream(stream, false, false);
    return keepForever(new ThreadSafeOutputStream(new BufferedOutputStream(console, 1024), true));
}

} // namespace

OutputStream* getError() {
    static OutputStream* const stream = createStandardOutput(&std::cerr);
    return stream;
}

OutputStream* getOut() {
    static OutputStream* const stream = createStandardOutput(&std::cout);
    return stream;
}

AbstractInputStream* getIn() {
    static AbstractInputStream* const stream = keepForever(new StdInputStream(&std::cin, false));
    return stream;
}

namespace {

// The C++ streams under ours, made here since the runtime would make them only at the default priority.
std::ios_base::Init const iostreamsAtStart QUENDA_AT_PROCESS_START_AFTER(2, 2);

// Created before any thread starts, in the order error, output, input.
struct StandardStreamsAtStart {
    StandardStreamsAtStart() {
        getError();
        getOut();
        getIn();
    }
};
StandardStreamsAtStart const standardStreamsAtStart QUENDA_AT_PROCESS_START_AFTER(2, 2);

} // namespace

String formatElapsedTime(uint64_t elapsed) {
    unsigned long long hours = elapsed / 3600000000000ull;
    unsigned long long minutes = elapsed / 60000000000ull - 60 * hours;
    unsigned long long seconds = elapsed / 1000000000ull - 60 * (elapsed / 60000000000ull);
    unsigned long long milliseconds = elapsed / 1000000ull - 1000 * (elapsed / 1000000000ull);
    StringBuilder text;
    text + '[' + hours + ':' + minutes + ':' + seconds + '.' + milliseconds + ']';
    return String(text);
}

String getTimeMicrosSinceApplicationStartFormatted() {
    // Every divisor of the format is a multiple of 1000, so working from microseconds truncates alike.
    return formatElapsedTime(getTimeMicrosSinceApplicationStart() * 1000u);
}

void logWithProcessTime(String const& message) {
    StringBuilder line;
    line + getTimeMicrosSinceApplicationStartFormatted() + ' ' + message;
    getOut()->writeLine(line);
}

} // namespace base::core
