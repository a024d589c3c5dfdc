/*
 * Converts a Java string's UTF-16 units to UTF-8, joining surrogate pairs first and then encoding
 * one code point at a time into a string the helper owns.
 */
#include "jni/cairojni/CairoTextHelper.h"

namespace quenda_jni::cairo {
namespace {

void appendUtf8(std::string& out, char32_t c) {
    // A zero byte would end the C string early, so U+0000 is replaced too.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

CairoTextHelper::CairoTextHelper(JNIEnv* env, jstring text) {
    // A null string, like a failed GetStringChars below, leaves the text empty.
    if (!text)
        return;
    jsize length = env->GetStringLength(text);
    jchar const* chars = env->GetStringChars(text, nullptr);
    if (!chars)
        return;
    mUtf8 = toUtf8(reinterpret_cast<char16_t const*>(chars), size_t(length));
    env->ReleaseStringChars(text, chars);
}

std::string CairoTextHelper::toUtf8(char16_t const* units, size_t count) {
    std::string out;
    // Three bytes per unit is the upper bound: a pair takes four bytes for two units.
    out.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace quenda_jni::cairo
