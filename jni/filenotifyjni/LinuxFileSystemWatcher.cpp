/*
 * Carries the reports of a watched tree into Java. resolve looks up the class and its three
 * methods once; each report then goes through call, which uses the read loop's JNIEnv and the
 * watcher's global reference. A missing class or method ends the process, so later code can rely
 * on the method IDs.
 */
#include "jni/filenotifyjni/LinuxFileSystemWatcher.h"

#include <cstdio>
#include <cstdlib>

namespace quenda_jni::file_notification {

namespace {

constexpr char const* WATCHER_CLASS = "quenda/base/file_notification/linux/LinuxFileSystemWatcher";
constexpr char const* CALLBACK_SIGNATURE = "(Ljava/lang/String;)V";

[[noreturn]] void endProcess(JNIEnv* env) {
    // Prints Java's own reason for the failed lookup before the process ends.
    if (env->ExceptionCheck())
        env->ExceptionDescribe();
    std::exit(1);
}

jmethodID findMethod(JNIEnv* env, jclass watcherClass, char const* name) {
    jmethodID method = env->GetMethodID(watcherClass, name, CALLBACK_SIGNATURE);
    if (!method) {
        std::fprintf(stderr, "Could not find method %s with signature %s\n", name, CALLBACK_SIGNATURE);
        endProcess(env);
    }
    return method;
}

} // namespace

void JavaCallbacks::resolve(JNIEnv* env) {
    jclass found = env->FindClass(WATCHER_CLASS);
    if (!found) {
        std::fprintf(stderr, "Could not find class %s\n", WATCHER_CLASS);
        endProcess(env);
    }
    // The reference from FindClass ends with the native call. The global one also keeps the class
    // loaded, without which the method IDs would become invalid.
    watcherClass = static_cast<jclass>(env->NewGlobalRef(found));
    env->DeleteLocalRef(found);
    fileCreated = findMethod(env, watcherClass, "fileCreated");
    fileModified = findMethod(env, watcherClass, "fileModified");
    fileDeleted = findMethod(env, watcherClass, "fileDeleted");
}

// `javaObject` is valid only during the create call, so a global reference is taken; it also keeps
// the Java object from being collected until release.
LinuxFileSystemWatcher::LinuxFileSystemWatcher(FileNotificationSystem& system, JavaCallbacks const& callbacks, JNIEnv* env,
                                               jobject javaObject, base::core::String const& path, int32_t events,
                                               bool watchSubDirectories)
    : FileSystemWatcher(system, path, events, watchSubDirectories), mCallbacks(callbacks),
      mJavaObject(env->NewGlobalRef(javaObject)) {}

void LinuxFileSystemWatcher::release(JNIEnv* env) {
    if (mJavaObject)
        env->DeleteGlobalRef(mJavaObject);
    // Makes a second release harmless and lets call return early.
    mJavaObject = nullptr;
}

void LinuxFileSystemWatcher::fileCreated(base::core::String const& path) {
    call(mCallbacks.fileCreated, path);
}

void LinuxFileSystemWatcher::fileDeleted(base::core::String const& path) {
    call(mCallbacks.fileDeleted, path);
}

void LinuxFileSystemWatcher::fileModified(base::core::String const& path) {
    call(mCallbacks.fileModified, path);
}

// Read-loop thread only. An exception thrown by the Java method is printed and cleared, so that the
// loop and the next report go on.
void LinuxFileSystemWatcher::call(jmethodID method, base::core::String const& path) {
    JNIEnv* env = mCallbacks.readLoopEnv;
    if (!env || !mJavaObject)
        return;
    jstring text = env->NewStringUTF(path.getStdString().c_str());
    if (text) {
        env->CallVoidMethod(mJavaObject, method, text);
        // The read loop does not return to Java between reports, so local references would pile up
        // if they were not deleted each time.
        env->DeleteLocalRef(text);
    }
    // Also covers a failed NewStringUTF, which leaves its exception pending. Most JNI functions
    // must not be called in that state.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
}

} // namespace quenda_jni::file_notification
