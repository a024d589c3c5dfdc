#pragma once

#include "base/core/String.h"

namespace base::json_scanner {

class JSONUtilities {
public:
    // The text as a quoted JSON string. With escapeAboveLatin1 every code point above 255 is written as
    // \u escapes (a surrogate pair above 0xFFFF), so that the result is Latin-1 clean.
    static base::core::String asJSONString(base::core::String const& text, bool escapeAboveLatin1);
};

} // namespace base::json_scanner
