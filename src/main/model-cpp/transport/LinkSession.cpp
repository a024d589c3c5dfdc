#include "src/main/model-cpp/transport/LinkSession.h"

#include "base/core/ProcessStart.h"
#include "base/core/Time.h"

namespace mvr::core {

std::chrono::microseconds LinkRealtimeClock::micros() const {
    return std::chrono::microseconds(base::core::getHighResolutionClockTimeNanos(true) / 1000);
}

namespace {

bool networkStaticsBuilt = false;

// The network layer's process-wide objects are its error categories, each a function-local static behind
// an accessor (every file that includes the layer binds references to them): reached here, they are
// built at their step and go in reverse order at exit. Its service identifiers have empty constructors
// and hold nothing built at run time.
struct LinkNetworkStaticsAtStart {
    LinkNetworkStaticsAtStart() {
        asio::error::get_system_category();
        asio::error::get_netdb_category();
        asio::error::get_addrinfo_category();
        asio::error::get_misc_category();
        networkStaticsBuilt = true;
    }
};

LinkNetworkStaticsAtStart const linkNetworkStaticsAtStart QUENDA_AT_PROCESS_START(20);

} // namespace

bool areLinkNetworkStaticsBuilt() {
    return networkStaticsBuilt;
}

} // namespace mvr::core
