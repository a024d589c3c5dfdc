/*
 * Runs the device's period loop on its own thread and turns a caught exception into an error line
 * followed by a failure report to the device.
 */
#include "src/main/model-cpp/preferences/alsa/AlsaThread.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "src/main/model-cpp/preferences/alsa/AlsaIoDevice.h"

#include <exception>

namespace mvr::preferences {

AlsaThread::AlsaThread(AlsaIoDevice* device) : Thread(base::core::String("AlsaPcm"), PRIORITY), mDevice(device) {}

void AlsaThread::run() {
    // Nothing may leave the thread: an escaping exception would end the process.
    try {
        mDevice->runPeriodLoop();
        // A normal end skips the report below, which only the handlers reach.
        return;
    } catch (base::core::Exception const& e) {
        base::core::getError()->writeLine(e.getMessage());
    } catch (std::exception const& e) {
        base::core::getError()->writeLine(e.what());
    }
    mDevice->periodLoopFailed();
}

} // namespace mvr::preferences
