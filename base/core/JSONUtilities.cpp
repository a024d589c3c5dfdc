#include "base/core/JSONUtilities.h"

#include "base/core/StringBuilder.h"

namespace base::json_scanner {

using base::core::Char;
using base::core::String;
using base::core::StringBuilder;

namespace {

void appendUnicodeEscape(StringBuilder& out, uint32_t unit) {
    static char const digits[] = "0123456789abcdef";
    out.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(Char(digits[(unit >> shift) & 0xF]));
}

} // namespace

String JSONUtilities::asJSONString(String const& text, bool escapeAboveLatin1) {
    StringBuilder out;
    out.append(Char('"'));
    for (uint64_t i = 0; i < text.getLength(); ++i) {
        uint32_t c = text.getCharAt(i).getValue();
        switch (c) {
        case '"':
            out.append("\\\"");
            continue;
        case '\\':
            out.append("\\\\");
            continue;
        case 8:
            out.append("\\b");
            continue;
        case 12:
            out.append("\\f");
            continue;
        case 10:
            out.append("\\n");
            continue;
        case 13:
            out.append("\\r");
            continue;
        case 9:
            out.append("\\t");
            continue;
        default:
            break;
        }
        if (c == 0) {
            // Read raw, a code point 0 ends the text; other control characters go through unescaped.
            appendUnicodeEscape(out, 0);
        } else if (!escapeAboveLatin1 || c <= 255) {
            out.append(Char(c));
        } else if (c <= 0xFFFF) {
            appendUnicodeEscape(out, c);
        } else if (c <= 0x10FFFF) {
            // The UTF-16 pair, the standard JSON form, which the scanner reads back as one code point.
            appendUnicodeEscape(out, 0xD800 + ((c - 0x10000) >> 10));
            appendUnicodeEscape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // Beyond Unicode no escape exists; the replacement character keeps the text well-formed.
            appendUnicodeEscape(out, 0xFFFD);
        }
    }
    out.append(Char('"'));
    return String(out);
}

} // namespace base::json_scanner
