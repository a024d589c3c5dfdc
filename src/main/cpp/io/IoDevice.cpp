/*
 * The fallback for devices without their own recovery: assert, report failure.
 */
#include "src/main/cpp/io/IoDevice.h"

#include "base/core/Assert.h"

namespace engine {

bool IoDevice::recoverDueToDeviceNotResponding() {
    QUENDA_ASSERT_FAILED("Not implemented");
    return false;
}

} // namespace engine
