// The tree watcher of the Java side: its reports call the Java object's "fileCreated", "fileModified"
// and "fileDeleted" methods through the read-loop thread's JNIEnv. Holds a global reference to that
// object for its whole life.
#pragma once

#include "jni/filenotifyjni/FileSystemWatcher.h"

#include <jni.h>

namespace quenda_jni::file_notification {

// The Java class and methods, resolved once by init, and the environment of the read-loop thread.
struct JavaCallbacks {
    jclass watcherClass = nullptr;
    jmethodID fileCreated = nullptr;
    jmethodID fileModified = nullptr;
    jmethodID fileDeleted = nullptr;
    JNIEnv* readLoopEnv = nullptr;

    // Resolves the class and the methods; prints what is missing and ends the process with status 1.
    void resolve(JNIEnv* env);
};

class LinuxFileSystemWatcher : public FileSystemWatcher {
public:
    LinuxFileSystemWatcher(FileNotificationSystem& system, JavaCallbacks const& callbacks, JNIEnv* env, jobject javaObject,
                           base::core::String const& path, int32_t events, bool watchSubDirectories);
    // Releases the global reference (with the JNIEnv of the destroying thread).
    void release(JNIEnv* env);

    void fileCreated(base::core::String const& path) override;
    void fileDeleted(base::core::String const& path) override;
    void fileModified(base::core::String const& path) override;

private:
    void call(jmethodID method, base::core::String const& path);

    JavaCallbacks const& mCallbacks;
    jobject mJavaObject;
};

} // namespace quenda_jni::file_notification
