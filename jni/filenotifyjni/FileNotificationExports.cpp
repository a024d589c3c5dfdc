// The JNI exports of filenotifyjni: argument conversion only (see Watcher.h for the watching).
#include "jni/common/JniSupport.h"
#include "jni/filenotifyjni/FileNotificationSystem.h"
#include "jni/filenotifyjni/LinuxFileSystemWatcher.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace quenda_jni::file_notification;
using quenda_jni::callGuarded;
using quenda_jni::fromHandle;
using quenda_jni::toHandle;

namespace {

// Made by init, for the rest of the process's life.
std::unique_ptr<FileNotificationSystem> notificationSystem;
// Every watcher refers to this one object: init fills in the class and methods, readNotifications
// the environment.
JavaCallbacks callbacks;

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_quenda_base_file_1notification_linux_LinuxFileNotificationSystem_init(JNIEnv* env, jclass) {
    callGuarded(env, [&] {
        // If this throws on the first call, the pointer stays empty, and readNotifications and
        // create answer with IllegalStateException.
        notificationSystem = std::make_unique<FileNotificationSystem>();
        callbacks.resolve(env);
    });
}

JNIEXPORT void JNICALL Java_quenda_base_file_1notification_linux_LinuxFileNotificationSystem_readNotifications(JNIEnv* env,
                                                                                                              jclass) {
    if (!notificationSystem) {
        quenda_jni::throwJava(env, "java/lang/IllegalStateException", "The file notification system is not initialised");
        return;
    }
    // A JNIEnv belongs to its thread, so the reports have to be made on this one. Until it is set,
    // watchers drop their reports.
    callbacks.readLoopEnv = env;
    // Occupies the calling Java thread for as long as reads succeed; control returns to Java only
    // with an exception pending.
    while (notificationSystem->readOnce()) {
    }
    quenda_jni::throwJava(env, "java/io/IOException", "Reading file notifications failed");
}

JNIEXPORT jlong JNICALL Java_quenda_base_file_1notification_linux_LinuxFileSystemWatcher_create(
    JNIEnv* env, jobject self, jstring path, jint events, jboolean watchSubDirectories) {
    if (!notificationSystem) {
        quenda_jni::throwJava(env, "java/lang/IllegalStateException", "The file notification system is not initialised");
        return 0;
    }
    return callGuarded(env, jlong{0}, [&] {
        // Java owns the watcher through the returned handle until destroy. It is registered only
        // when fully constructed, because dispatch ends in virtual report methods that use its
        // Java object.
        auto* watcher = new LinuxFileSystemWatcher(*notificationSystem, callbacks, env, self, quenda_jni::toString(env, path),
                                                   events, watchSubDirectories == JNI_TRUE);
        notificationSystem->add(watcher);
        return toHandle(watcher);
    });
}

JNIEXPORT void JNICALL Java_quenda_base_file_1notification_linux_LinuxFileSystemWatcher_addSubHierarchyWatchers(JNIEnv* env,
                                                                                                               jobject,
                                                                                                               jlong handle) {
    callGuarded(env, [&] { fromHandle<LinuxFileSystemWatcher>(handle)->addSubHierarchyWatchers(); });
}

JNIEXPORT void JNICALL Java_quenda_base_file_1notification_linux_LinuxFileSystemWatcher_stopAddingSubHierarchyWatchers(
    JNIEnv*, jobject, jlong handle) {
    // Only sets an atomic flag, so another thread can call it while addSubHierarchyWatchers is
    // running. The handle must still be alive.
    fromHandle<LinuxFileSystemWatcher>(handle)->stopAddingSubHierarchyWatchers();
}

JNIEXPORT void JNICALL Java_quenda_base_file_1notification_linux_LinuxFileSystemWatcher_destroy(JNIEnv* env, jobject,
                                                                                               jlong handle) {
    auto* watcher = fromHandle<LinuxFileSystemWatcher>(handle);
    if (!watcher)
        return;
    // Removal waits for the batch being dispatched, so afterwards no event can reach the watcher
    // and its Java reference and memory can go. A scan is not waited for: the caller must have
    // ended it first.
    notificationSystem->remove(watcher);
    // Deleting a global reference needs this thread's JNIEnv, which a destructor cannot be given.
    watcher->release(env);
    delete watcher;
}

JNIEXPORT void JNICALL Java_quenda_base_file_1notification_linux_LinuxFileSystemWatcher_stop(JNIEnv*, jobject, jlong) {}

} // extern "C"
