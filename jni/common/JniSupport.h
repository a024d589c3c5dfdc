// What every JNI library of the system shares: Java strings in and out, and the rule that no C++
// exception crosses into the Java virtual machine. Any Java thread, with that thread's JNIEnv.
#pragma once

#include "base/core/Exception.h"
#include "base/core/String.h"

#include <jni.h>

#include <exception>
#include <string>

namespace quenda_jni {

// The Java string's characters (GetStringChars, always released again); the empty string for null.
base::core::String toString(JNIEnv* env, jstring text);
// The same as UTF-8 bytes (real UTF-8, not the JVM's modified form).
std::string toUtf8(JNIEnv* env, jstring text);

// Throws the Java exception of the class `className` ("java/io/IOException") with the message; the
// caller then returns at once with the exception pending.
void throwJava(JNIEnv* env, char const* className, std::string const& message);

// Runs `body`; a base library failure becomes a pending java.io.IOException with its message, any other
// C++ exception a java.lang.RuntimeException, and `onFailure` is returned instead.
template <typename Result, typename Body>
Result callGuarded(JNIEnv* env, Result onFailure, Body&& body) {
    try {
        return body();
    } catch (base::core::Exception const& e) {
        throwJava(env, "java/io/IOException", e.getMessage().getStdString());
    } catch (std::exception const& e) {
        throwJava(env, "java/lang/RuntimeException", e.what());
    }
    return onFailure;
}

template <typename Body>
void callGuarded(JNIEnv* env, Body&& body) {
    callGuarded(env, 0, [&] {
        body();
        return 0;
    });
}

// A native object crosses to Java as a long holding its address.
template <typename T>
jlong toHandle(T* object) {
    return static_cast<jlong>(reinterpret_cast<intptr_t>(object));
}
template <typename T>
T* fromHandle(jlong handle) {
    return reinterpret_cast<T*>(static_cast<intptr_t>(handle));
}

} // namespace quenda_jni
