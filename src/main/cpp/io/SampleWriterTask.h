#pragma once

#include "base/core/Semaphore.h"
#include "base/core/String.h"
#include "src/main/cpp/io/SampleDescription.h"

#include <cstdint>

namespace mvr::core {

class SampleBackgroundWriter;
struct AudioPoolBlock;

// One request to the writer thread, in a block of the engine's message pool (heap when it is exhausted).
struct SampleWriterTask {
    int32_t type = 0;
    SampleBackgroundWriter* writer = nullptr;
    int32_t fileId = 0;
    base::core::String text; // path or base name; the copy shares the caller's buffer
    int32_t recordingNumber = 0;
    AudioPoolBlock* block0 = nullptr;
    AudioPoolBlock* block1 = nullptr;
    int32_t frames = 0;
    engine::SampleDescription description;
    double beat = 0;
    double seconds = 0;
    base::core::Semaphore* semaphore = nullptr;
    char const* reason = nullptr; // a failure found on the audio thread (static text)

    static void release(SampleWriterTask* task);
};

} // namespace mvr::core
