// A Java string as zero-terminated UTF-8 for cairo, for the length of one call. Code points 0, lone
// surrogates and values beyond U+10FFFF become U+FFFD.
#pragma once

#include <jni.h>

#include <string>

namespace quenda_jni::cairo {

class CairoTextHelper {
public:
    CairoTextHelper(JNIEnv* env, jstring text);
    char const* utf8() const { return mUtf8.c_str(); }

    // The conversion itself, from UTF-16 code units.
    static std::string toUtf8(char16_t const* units, size_t count);

private:
    std::string mUtf8;
};

} // namespace quenda_jni::cairo
