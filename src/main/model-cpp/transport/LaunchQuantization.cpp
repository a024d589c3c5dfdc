#include "src/main/model-cpp/transport/LaunchQuantization.h"

#include "base/core/Assert.h"
#include "base/core/StandardStreams.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"

#include <atomic>

namespace mvr::core {

namespace {

// The place this report has always named, kept so that reports read the same.
constexpr char const* UNREACHABLE_REPORT_FILE = "src/main/cpp/sequencer/TrackSequencer";
constexpr int UNREACHABLE_REPORT_LINE = 72;

// Set once the document's "default" has been reported; cleared when the document holds a grid again,
// so that every such setting is reported once and not on every tick.
std::atomic<bool> documentDefaultReported{false};

// A document whose own launch quantisation is "default" has no grid to fall back on: an internal error,
// reported in the form of an assertion (when assertions are enabled) but never through the assertion
// handler, since the engine carries on; the launch then waits for the bar.
void reportDocumentDefault() {
    if (documentDefaultReported.exchange(true, std::memory_order_relaxed) || !base::core::ARE_ASSERTIONS_ENABLED)
        return;
    base::core::getError()->writeLine(base::core::getAssertionErrorMessage(
        base::core::String("false"), base::core::String("Illegal state: unreachable"), UNREACHABLE_REPORT_FILE,
        UNREACHABLE_REPORT_LINE));
}

} // namespace

bool shouldTrigger(engine::DetailedBeatTime const& d, int32_t quantization) {
    if (quantization == LAUNCH_QUANTIZATION_DEFAULT) {
        quantization = MavroDocumentNode::getLaunchQuantization();
        if (quantization == LAUNCH_QUANTIZATION_DEFAULT) {
            reportDocumentDefault();
            quantization = LAUNCH_QUANTIZATION_BAR;
        } else if (documentDefaultReported.load(std::memory_order_relaxed)) {
            documentDefaultReported.store(false, std::memory_order_relaxed);
        }
    }
    bool const onBar = d.getBeat() == 0 && d.getTick() == 0;
    switch (quantization) {
    case LAUNCH_QUANTIZATION_BARS_8:
        return (d.getMeasure() & 7) == 0 && onBar;
    case LAUNCH_QUANTIZATION_BARS_4:
        return (d.getMeasure() & 3) == 0 && onBar;
    case LAUNCH_QUANTIZATION_BARS_2:
        return (d.getMeasure() & 1) == 0 && onBar;
    case LAUNCH_QUANTIZATION_BAR:
        return onBar;
    case LAUNCH_QUANTIZATION_HALF:
        return (d.getBeat() & 1) == 0 && d.getTick() == 0;
    case LAUNCH_QUANTIZATION_QUARTER:
        return d.getTick() == 0;
    case LAUNCH_QUANTIZATION_EIGHT:
        return (d.getTick() & 1) == 0;
    default:
        return true;
    }
}

} // namespace mvr::core
