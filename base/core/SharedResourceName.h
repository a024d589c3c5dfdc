// The system-wide name of a resource shared with other processes of the same user (shared memory,
// named semaphores, named pipes). Both sides derive it from the plain name by the same rule, so the
// rule is a format shared with the other processes: "/" + Base64 (with '-' for '/') of the MD5 of
// "<USER>-<name>" in UTF-8, always 25 characters. Any thread.
#pragma once

#include "base/core/String.h"

#include <string>

namespace base::core {

std::string getSharedResourceName(String const& name);

} // namespace base::core
