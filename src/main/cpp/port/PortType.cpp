/*
 * Equal types always connect; otherwise the first matching rule decides, and audio inputs (0 to 7)
 * accept only their own type.
 */
#include "src/main/cpp/port/PortType.h"

namespace engine {

bool isCompatible(PortType out, PortType in) {
    if (out == in)
        return true;
    if (isVortaEventPort(in))
        return isEventPort(out);
    if (in >= 8 && in <= 28 && isVortaEventPort(out))
        return true;
    if (in == 8)
        return isEventPort(out);
    if (in == 9)
        return out == 14;
    if (in == 13)
        return out == 24;
    return false;
}

} // namespace engine
