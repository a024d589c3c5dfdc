// The JNI exports of platformjni: argument conversion only; the work is in this folder's classes and
// the base library. Handles are addresses in Java longs (see jni/common/JniSupport.h).
#include "jni/common/JniSupport.h"
#include "jni/platformjni/MappedFile.h"
#include "jni/platformjni/SampleConversion.h"
#include "jni/platformjni/Utf8Text.h"
#include "jni/platformjni/WaveformOverview.h"

#include "base/core/Assert.h"
#include "base/core/Semaphore.h"
#include "base/core/SharedMemory.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

using quenda_jni::callGuarded;
using quenda_jni::fromHandle;
using quenda_jni::throwJava;
using quenda_jni::toHandle;
using namespace quenda_jni::platform;

namespace {

// The address of a direct buffer that holds at least `bytes` bytes; null with a pending
// IllegalArgumentException otherwise.
uint8_t* directBuffer(JNIEnv* env, jobject buffer, int64_t bytes) {
    void* address = buffer ? env->GetDirectBufferAddress(buffer) : nullptr;
    if (!address) {
        throwJava(env, "java/lang/IllegalArgumentException", "Not a direct buffer");
        return nullptr;
    }
    if (bytes < 0 || env->GetDirectBufferCapacity(buffer) < bytes) {
        throwJava(env, "java/lang/IllegalArgumentException", "Buffer too small");
        return nullptr;
    }
    return static_cast<uint8_t*>(address);
}

void convertToShorts(JNIEnv* env, SampleFormat format, jobject source, jshortArray destination, jint offset,
                     jint count) {
    if (count <= 0)
        return;
    uint8_t const* bytes = directBuffer(env, source, static_cast<int64_t>(count) * static_cast<int64_t>(bytesPerSample(format)));
    if (!bytes)
        return;
    convertInSlices(format, bytes, static_cast<size_t>(count), [&](int16_t const* slice, size_t done, size_t length) {
        env->SetShortArrayRegion(destination, offset + static_cast<jsize>(done), static_cast<jsize>(length), slice);
        return !env->ExceptionCheck();
    });
}

uint8_t const* bytesOf(jlong handle) {
    return fromHandle<uint8_t const>(handle);
}

} // namespace

extern "C" {

// --- NativeMemoryBlock ---

JNIEXPORT jlong JNICALL Java_quenda_base_platform_NativeMemoryBlock_allocateMemory(JNIEnv*, jclass, jint size) {
    return size < 0 ? 0 : toHandle(std::calloc(static_cast<size_t>(size), 1));
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NativeMemoryBlock_free(JNIEnv*, jclass, jlong address) {
    std::free(fromHandle<void>(address));
}

JNIEXPORT jobject JNICALL Java_quenda_base_platform_NativeMemoryBlock_allocateByteBuffer(JNIEnv* env, jclass, jlong address,
                                                                                          jlong capacity) {
    return env->NewDirectByteBuffer(fromHandle<void>(address), capacity);
}

// --- NativeMath ---

JNIEXPORT void JNICALL Java_quenda_base_platform_NativeMath_convertI8ToShort(JNIEnv* env, jclass, jobject source,
                                                                              jshortArray destination, jint offset, jint count) {
    convertToShorts(env, SampleFormat::UNSIGNED_8, source, destination, offset, count);
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NativeMath_convertI16LEToShort(JNIEnv* env, jclass, jobject source,
                                                                                 jshortArray destination, jint offset, jint count) {
    convertToShorts(env, SampleFormat::SIGNED_16_LE, source, destination, offset, count);
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NativeMath_convertI24LEToShort(JNIEnv* env, jclass, jobject source,
                                                                                 jshortArray destination, jint offset, jint count) {
    convertToShorts(env, SampleFormat::SIGNED_24_LE, source, destination, offset, count);
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NativeMath_convertI32LEToShort(JNIEnv* env, jclass, jobject source,
                                                                                 jshortArray destination, jint offset, jint count) {
    convertToShorts(env, SampleFormat::SIGNED_32_LE, source, destination, offset, count);
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NativeMath_convertF32LEToShort(JNIEnv* env, jclass, jobject source,
                                                                                 jshortArray destination, jint offset, jint count) {
    convertToShorts(env, SampleFormat::FLOAT_32_LE, source, destination, offset, count);
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NativeMath_calculateWaveformMinMaxPairsMono(
    JNIEnv* env, jclass, jfloatArray samples, jint pairCount, jobject output, jdouble start, jdouble samplesPerPair) {
    if (pairCount <= 0 || !samples)
        return;
    uint8_t* pairs = directBuffer(env, output, static_cast<int64_t>(pairCount) * 8);
    if (!pairs)
        return;
    jsize sampleCount = env->GetArrayLength(samples);
    jfloat* values = env->GetFloatArrayElements(samples, nullptr);
    if (!values)
        return;
    calculateWaveformMinMaxPairs(values, static_cast<size_t>(sampleCount), pairCount, reinterpret_cast<float*>(pairs), start,
                                 samplesPerPair);
    env->ReleaseFloatArrayElements(samples, values, JNI_ABORT);
}

// --- NativeUTF8String ---

JNIEXPORT jlong JNICALL Java_quenda_base_platform_NativeUTF8String_create(JNIEnv* env, jclass, jbyteArray utf8) {
    jsize length = utf8 ? env->GetArrayLength(utf8) : 0;
    void* copy = std::malloc(length > 0 ? static_cast<size_t>(length) : 1);
    if (!copy)
        return 0;
    if (length > 0)
        env->GetByteArrayRegion(utf8, 0, length, static_cast<jbyte*>(copy));
    return toHandle(copy);
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NativeUTF8String_dispose(JNIEnv*, jclass, jlong handle) {
    std::free(fromHandle<void>(handle));
}

JNIEXPORT jint JNICALL Java_quenda_base_platform_NativeUTF8String_compare(JNIEnv*, jclass, jlong a, jint aLength, jlong b,
                                                                          jint bLength) {
    return compareUtf8(bytesOf(a), aLength, bytesOf(b), bLength);
}

JNIEXPORT jint JNICALL Java_quenda_base_platform_NativeUTF8String_compareIgnoreCase(JNIEnv*, jclass, jlong a, jint aLength,
                                                                                    jlong b, jint bLength) {
    return compareUtf8IgnoreCase(bytesOf(a), aLength, bytesOf(b), bLength);
}

// --- NativeSearchTerm ---

JNIEXPORT jlong JNICALL Java_quenda_base_platform_NativeSearchTerm_create(JNIEnv* env, jclass, jstring term, jstring caseForm1,
                                                                          jstring caseForm2) {
    return callGuarded(env, jlong{0}, [&] {
        return toHandle(new SearchTerm(quenda_jni::toUtf8(env, term), quenda_jni::toUtf8(env, caseForm1),
                                       quenda_jni::toUtf8(env, caseForm2)));
    });
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NativeSearchTerm_dispose(JNIEnv*, jclass, jlong handle) {
    delete fromHandle<SearchTerm>(handle);
}

JNIEXPORT jboolean JNICALL Java_quenda_base_platform_NativeSearchTerm_isContainedIn(JNIEnv*, jclass, jlong term, jlong text,
                                                                                    jint textLength) {
    return fromHandle<SearchTerm>(term)->isContainedIn(bytesOf(text), textLength) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_quenda_base_platform_NativeSearchTerm_isContainedInIgnoreCase(JNIEnv*, jclass, jlong term,
                                                                                              jlong text, jint textLength) {
    return fromHandle<SearchTerm>(term)->isContainedInIgnoreCase(bytesOf(text), textLength) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_quenda_base_platform_NativeSearchTerm_isContainedAsWordIn(JNIEnv*, jclass, jlong term,
                                                                                          jlong text, jint textLength) {
    return fromHandle<SearchTerm>(term)->isContainedAsWordIn(bytesOf(text), textLength) ? JNI_TRUE : JNI_FALSE;
}

// --- SharedMemory ---

JNIEXPORT jlong JNICALL Java_quenda_base_platform_SharedMemory_createServerNative(JNIEnv* env, jclass, jstring name, jlong size) {
    return callGuarded(env, jlong{0}, [&] {
        base::core::SharedMemory* memory =
            base::core::SharedMemory::createServer(quenda_jni::toString(env, name), static_cast<unsigned long>(size));
        memory->incrementRefCount();
        return toHandle(memory);
    });
}

JNIEXPORT jlong JNICALL Java_quenda_base_platform_SharedMemory_createClientNative(JNIEnv* env, jclass, jstring name, jlong size) {
    return callGuarded(env, jlong{0}, [&] {
        base::core::SharedMemory* memory =
            base::core::SharedMemory::createClient(quenda_jni::toString(env, name), static_cast<unsigned long>(size));
        memory->incrementRefCount();
        return toHandle(memory);
    });
}

JNIEXPORT jlong JNICALL Java_quenda_base_platform_SharedMemory_getSharedMemoryAddress(JNIEnv*, jclass, jlong handle) {
    return toHandle(fromHandle<base::core::SharedMemory>(handle)->getAddress());
}

JNIEXPORT void JNICALL Java_quenda_base_platform_SharedMemory_destroy(JNIEnv*, jclass, jlong handle) {
    if (base::core::SharedMemory* memory = fromHandle<base::core::SharedMemory>(handle))
        memory->decrementRefCount();
}

// --- NamedSemaphore ---

JNIEXPORT jlong JNICALL Java_quenda_base_platform_NamedSemaphore_createServerNative(JNIEnv* env, jclass, jstring name,
                                                                                    jint initialCount) {
    return callGuarded(env, jlong{0},
                       [&] { return toHandle(base::core::Semaphore::createServer(quenda_jni::toString(env, name), initialCount)); });
}

JNIEXPORT jlong JNICALL Java_quenda_base_platform_NamedSemaphore_createClientNative(JNIEnv* env, jclass, jstring name) {
    return callGuarded(env, jlong{0}, [&] { return toHandle(base::core::Semaphore::createClient(quenda_jni::toString(env, name))); });
}

// "aquire" as the Java side spells it.
JNIEXPORT void JNICALL Java_quenda_base_platform_NamedSemaphore_aquire(JNIEnv* env, jclass, jlong handle) {
    callGuarded(env, [&] { fromHandle<base::core::Semaphore>(handle)->wait(); });
}

JNIEXPORT jboolean JNICALL Java_quenda_base_platform_NamedSemaphore_tryAquire(JNIEnv*, jclass, jlong handle) {
    return fromHandle<base::core::Semaphore>(handle)->tryWait() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_quenda_base_platform_NamedSemaphore_timedAquire(JNIEnv*, jclass, jlong handle, jdouble seconds) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t deadline = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec + static_cast<int64_t>(seconds * 1e9);
    return fromHandle<base::core::Semaphore>(handle)->timedWaitUntil(deadline) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NamedSemaphore_release(JNIEnv*, jclass, jlong handle, jint count) {
    fromHandle<base::core::Semaphore>(handle)->release(count);
}

JNIEXPORT void JNICALL Java_quenda_base_platform_NamedSemaphore_dispose(JNIEnv*, jclass, jlong handle) {
    delete fromHandle<base::core::Semaphore>(handle);
}

// --- MemoryMappedFile ---

JNIEXPORT jlong JNICALL Java_quenda_base_platform_MemoryMappedFile_mapFile(JNIEnv* env, jclass, jstring path, jboolean writable) {
    return callGuarded(env, jlong{0}, [&] { return toHandle(MappedFile::map(quenda_jni::toUtf8(env, path), writable == JNI_TRUE)); });
}

JNIEXPORT jlong JNICALL Java_quenda_base_platform_MemoryMappedFile_getAddress(JNIEnv*, jclass, jlong handle) {
    return toHandle(fromHandle<MappedFile>(handle)->address);
}

JNIEXPORT jlong JNICALL Java_quenda_base_platform_MemoryMappedFile_getLength(JNIEnv*, jclass, jlong handle) {
    return fromHandle<MappedFile>(handle)->length;
}

JNIEXPORT jboolean JNICALL Java_quenda_base_platform_MemoryMappedFile_unmap(JNIEnv*, jclass, jlong handle) {
    return MappedFile::unmap(fromHandle<MappedFile>(handle)) ? JNI_TRUE : JNI_FALSE;
}

// --- Platform ---

JNIEXPORT jint JNICALL Java_quenda_base_platform_Platform_initThreadForBackgroundIONative(JNIEnv*, jclass) {
    return initThreadForBackgroundIO();
}

JNIEXPORT void JNICALL Java_quenda_base_platform_Platform_simulateCrashInNativeCode(JNIEnv*, jclass) {
    volatile int* nowhere = nullptr;
    (void)*nowhere;
}

JNIEXPORT jstring JNICALL Java_quenda_base_platform_Platform_getNativeComputerName(JNIEnv*, jclass) {
    QUENDA_ILLEGAL_STATE("Should not be called");
}

JNIEXPORT jlong JNICALL Java_quenda_base_platform_Platform_getProcessMemoryUsage(JNIEnv*, jclass) {
    return 0;
}

JNIEXPORT jboolean JNICALL Java_quenda_base_platform_Platform_supportsWindowsDpiAwareFunctionality(JNIEnv*, jclass) {
    return JNI_FALSE;
}

// --- WindowsPlatform and WindowsRegistry: fixed answers on this system ---

JNIEXPORT jint JNICALL Java_quenda_base_platform_WindowsPlatform_closeWindowImpl(JNIEnv*, jclass, jlong) {
    return 0;
}

JNIEXPORT jint JNICALL Java_quenda_base_platform_WindowsPlatform_ShellExecute(JNIEnv*, jclass, jstring, jstring) {
    return 1;
}

JNIEXPORT void JNICALL Java_quenda_base_platform_WindowsPlatform_SetProcessDpiAwareness(JNIEnv*, jclass, jint) {}

JNIEXPORT jstring JNICALL Java_quenda_base_platform_WindowsRegistry_readRegistryStringValue(JNIEnv*, jclass, jstring, jstring) {
    return nullptr;
}

} // extern "C"
