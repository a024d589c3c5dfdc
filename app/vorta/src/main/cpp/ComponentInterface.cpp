/*
 * Creates, copies, resets and destroys instances of a component whose state sizes and optional
 * constructor and destructor functions come from a descriptor. Each copy gets its own zeroed state
 * block, while the mono state sits in a separate context that copies can share. A copy is built in
 * a fixed order: memory, then mono context, then constructor, because the constructor is handed
 * the mono state. Failed assertions leave as a C++ exception that carries the source position.
 */
#include "app/vorta/src/main/cpp/ComponentInterface.h"

#include "base/core/StringBuilder.h"

#include <cstring>
#include <new>

namespace vorta {

namespace {

// Aligned, and std::bad_alloc when memory runs out.
void* allocateBlock(uint64_t size, size_t alignment) {
    return ::operator new(static_cast<size_t>(size), std::align_val_t(alignment));
}

// The alignment must be the one the block was allocated with, as aligned operator delete requires.
void freeBlock(void* block, size_t alignment) {
    ::operator delete(block, std::align_val_t(alignment));
}

// Rounds up to a multiple of the alignment, which must be a power of two for the mask to work.
// With an alignment of 16, a size of 20 gives 35 & ~15 = 32.
uint64_t roundedStateSize(uint64_t size) {
    return (size + ComponentInterface::STATE_ALIGNMENT - 1) & ~uint64_t(ComponentInterface::STATE_ALIGNMENT - 1);
}

} // namespace

ComponentInterface::MonoCtx::MonoCtx(Descriptor* descriptor)
    : mMonoState(allocateBlock(descriptor->monoStateSize, MONO_STATE_ALIGNMENT)), mDescriptor(descriptor) {}

ComponentInterface::MonoCtx::~MonoCtx() {
    if (mDescriptor->monoDestructor)
        mDescriptor->monoDestructor(mMonoState);
    freeBlock(mMonoState, MONO_STATE_ALIGNMENT);
}

ComponentInterface::~ComponentInterface() {
    // The state's destructor runs here, in the body, while the descriptor and mono context members
    // are still alive.
    if (mState) {
        if (mDescriptor->destructor)
            mDescriptor->destructor(mState);
        freeBlock(mState, STATE_ALIGNMENT);
    }
    // The descriptor and the mono context are released by the members, in this order.
}

// The result is not usable yet: the caller has to set mMonoCtx and then call construct().
base::core::SmartPtr<ComponentInterface> ComponentInterface::cloneWithoutMonoCtx() const {
    base::core::SmartPtr<ComponentInterface> copy(new ComponentInterface());
    copy->mDescriptor = mDescriptor;
    uint64_t const size = mDescriptor->stateSize;
    copy->mState = allocateBlock(roundedStateSize(size), STATE_ALIGNMENT);
    std::memset(copy->mState, 0, static_cast<size_t>(size));
    return copy;
}

void ComponentInterface::construct() const {
    if (mDescriptor->constructor)
        mDescriptor->constructor(mState, getMonoState());
}

base::core::SmartPtr<ComponentInterface> ComponentInterface::clone() const {
    // Without mono state there is nothing to separate, so sharing the context is enough.
    if (mDescriptor->monoStateSize == 0)
        return cloneVoice();
    base::core::SmartPtr<ComponentInterface> copy = cloneWithoutMonoCtx();
    copy->mMonoCtx = new MonoCtx(mDescriptor.get());
    if (mDescriptor->monoConstructor)
        mDescriptor->monoConstructor(copy->mMonoCtx->getMonoState());
    copy->construct();
    return copy;
}

base::core::SmartPtr<ComponentInterface> ComponentInterface::cloneVoice() const {
    base::core::SmartPtr<ComponentInterface> copy = cloneWithoutMonoCtx();
    copy->mMonoCtx = mMonoCtx;
    copy->construct();
    return copy;
}

// Rebuilds the state in place. The block keeps its address and is not zeroed again, and the mono
// state is neither destroyed nor rebuilt.
void ComponentInterface::reset() {
    if (!mState)
        return;
    if (mDescriptor->destructor)
        mDescriptor->destructor(mState);
    construct();
}

VortaAssertionFailedException::VortaAssertionFailedException(char const* location, char const* message, int32_t line,
                                                             int32_t column)
    : Exception(generateMessage(location, message, line, column)), mLocation(location), mMessageText(message),
      mLine(line), mColumn(column) {}

VortaAssertionFailedException* VortaAssertionFailedException::clone() const {
    return new VortaAssertionFailedException(mLocation, mMessageText, mLine, mColumn);
}

base::core::String VortaAssertionFailedException::generateMessage(char const* location, char const* message,
                                                                  int32_t line, int32_t column) {
    base::core::StringBuilder text("Vorta Assertion Failed: (");
    text.append(location ? location : "");
    text.append(") line ");
    text.append(line);
    text.append(":");
    text.append(column);
    if (message && *message) {
        text.append(", msg: ");
        text.append(message);
    }
    return base::core::String(text);
}

void* getContext(void* context) {
    return context;
}

} // namespace vorta

// Does not return: the exception unwinds through the caller, C linkage notwithstanding, so the
// calling code must support unwinding.
extern "C" void __vorta_assertion_failed(char const* location, char const* message, int32_t line, int32_t column) {
    throw vorta::VortaAssertionFailedException(location, message, line, column);
}
