/*
 * Copies Java strings into base library strings by way of UTF-16 and raises Java exceptions by
 * class name. toUtf8 goes through toString and so shares its handling of null.
 */
#include "jni/common/JniSupport.h"

#include <vector>

namespace quenda_jni {

base::core::String toString(JNIEnv* env, jstring text) {
    if (!text)
        return base::core::String();
    jsize length = env->GetStringLength(text);
    jchar const* chars = env->GetStringChars(text, nullptr);
    if (!chars)
        return base::core::String();
    base::core::String result(reinterpret_cast<unsigned short const*>(chars), static_cast<int>(length));
    env->ReleaseStringChars(text, chars);
    return result;
}

std::string toUtf8(JNIEnv* env, jstring text) {
    return toString(env, text).getStdString();
}

void throwJava(JNIEnv* env, char const* className, std::string const& message) {
    // When the class is not found, FindClass has left its own exception pending, so Java still
    // sees a failure.
    jclass exceptionClass = env->FindClass(className);
    if (exceptionClass) {
        env->ThrowNew(exceptionClass, message.c_str());
        env->DeleteLocalRef(exceptionClass);
    }
}

} // namespace quenda_jni
