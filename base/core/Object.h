// Reference-counted objects and the owning smart pointer.
//
// Every shared object keeps its count in place. `Object` is the root of ordinary objects: it has a
// deletion guard (the destructor stamps the count with OBJECT_WAS_DELETED_MASK so a release of a dead
// object is caught) and two hooks that decide how and when it is destroyed. `RefCountable` is the
// lighter root of string buffers, input streams and tasks: a count and a virtual destructor only.
// Counts change from any thread with fully ordered atomic read-modify-writes; the releasing thread
// runs the destruction hooks. Nothing here allocates.
#pragma once

#include <atomic>
#include <cstdint>

namespace base::core {

class String;

class ObjectBase {};

class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
    NonCopyable(NonCopyable const&) = delete;
    NonCopyable& operator=(NonCopyable const&) = delete;
};

class NonMovable {
protected:
    NonMovable() = default;
    ~NonMovable() = default;
    NonMovable(NonMovable&&) = delete;
    NonMovable& operator=(NonMovable&&) = delete;
};

inline constexpr int32_t OBJECT_WAS_DELETED_MASK = static_cast<int32_t>(0xFF000000u);

class Object : public ObjectBase, public NonCopyable, public NonMovable {
public:
    Object() noexcept { mRefCount.store(0, std::memory_order_relaxed); }
    virtual ~Object();

    virtual String asString() const;
    virtual Object const* getObject() const { return this; }
    virtual Object* getObject() { return this; }
    // Last work before destruction; returning false keeps the object alive with count 0.
    virtual bool beforeDestruction() { return true; }
    virtual void deleteObject() const { delete this; }

    int32_t incrementRefCount() const noexcept { return mRefCount.fetch_add(1, std::memory_order_seq_cst) + 1; }
    // Takes a reference only while the object still holds one: false once the count has reached 0 (the
    // last release is destroying the object) or carries the deletion mark, so that a thread that found
    // the object through a pointer that another thread is about to clear never revives it.
    bool incrementRefCountUnlessReleased() const noexcept {
        int32_t count = mRefCount.load(std::memory_order_seq_cst);
        while (count > 0) {
            if (mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_seq_cst))
                return true;
        }
        return false;
    }
    int32_t decrementRefCount() const;
    int32_t getRefCount() const noexcept { return mRefCount.load(std::memory_order_seq_cst); }
    // Pins an object that lives on the stack or inside another object: its count never returns to 0.
    void allocatedOnStack() const noexcept { mRefCount.fetch_add(1, std::memory_order_seq_cst); }
    // A reference (a pin, or the first reference to an object just made) taken while no other thread
    // can reach the object yet, without a locked instruction: publishing the object later orders it
    // like any other write.
    void takeReferenceWhileUnshared() const noexcept {
        mRefCount.store(mRefCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    char const* getClassName() const;

private:
    mutable std::atomic<int32_t> mRefCount;
};

class RefCountable {
public:
    RefCountable() noexcept { mRefCount.store(0, std::memory_order_relaxed); }
    virtual ~RefCountable() {}
    RefCountable(RefCountable const&) = delete;
    RefCountable& operator=(RefCountable const&) = delete;

    void incrementRefCount() const noexcept { mRefCount.fetch_add(1, std::memory_order_seq_cst); }
    // As Object's.
    void takeReferenceWhileUnshared() const noexcept {
        mRefCount.store(mRefCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    int32_t decrementRefCount() const noexcept {
        int32_t count = mRefCount.fetch_sub(1, std::memory_order_seq_cst) - 1;
        if (count == 0)
            delete this;
        return count;
    }
    int32_t getRefCount() const noexcept { return mRefCount.load(std::memory_order_seq_cst); }
    // Drops one reference unless it is the last, in one step against other threads dropping theirs: false,
    // the count left at 1, when it is the last (the caller then disposes of the object its own way).
    bool decrementRefCountUnlessLast() const noexcept {
        int32_t count = mRefCount.load(std::memory_order_seq_cst);
        while (count > 1)
            if (mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst))
                return true;
        return false;
    }

private:
    mutable std::atomic<int32_t> mRefCount;
};

// Owns one reference to an Object or RefCountable. Assignment takes the new reference before the old
// one is released, so assigning an object kept alive only by the old one is safe.
template <typename T>
class SmartPtr {
public:
    using element_type = T;

    SmartPtr() noexcept = default;
    SmartPtr(std::nullptr_t) noexcept {}
    SmartPtr(T* p) noexcept : mPtr(p) {
        if (mPtr)
            mPtr->incrementRefCount();
    }
    SmartPtr(SmartPtr const& other) noexcept : SmartPtr(other.mPtr) {}
    template <typename U>
    SmartPtr(SmartPtr<U> const& other) noexcept : SmartPtr(static_cast<T*>(other.get())) {}
    SmartPtr(SmartPtr&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }
    ~SmartPtr() { reset(); }

    // Holds an object just made, that no other thread can reach yet (see takeReferenceWhileUnshared).
    static SmartPtr adoptUnshared(T* p) noexcept {
        SmartPtr held;
        held.mPtr = p;
        if (p)
            p->takeReferenceWhileUnshared();
        return held;
    }

    SmartPtr& operator=(T* p) {
        if (p != mPtr) {
            T* old = mPtr;
            mPtr = p;
            if (mPtr)
                mPtr->incrementRefCount();
            if (old)
                old->decrementRefCount();
        }
        return *this;
    }
    SmartPtr& operator=(SmartPtr const& other) { return *this = other.mPtr; }
    template <typename U>
    SmartPtr& operator=(SmartPtr<U> const& other) {
        return *this = static_cast<T*>(other.get());
    }
    SmartPtr& operator=(SmartPtr&& other) {
        if (this != &other) {
            T* old = mPtr;
            mPtr = other.mPtr;
            other.mPtr = nullptr;
            if (old)
                old->decrementRefCount();
        }
        return *this;
    }
    SmartPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    void reset() {
        if (mPtr) {
            T* old = mPtr;
            mPtr = nullptr;
            old->decrementRefCount();
        }
    }

    T* get() const noexcept { return mPtr; }
    T* operator->() const noexcept { return mPtr; }
    T& operator*() const noexcept { return *mPtr; }
    explicit operator bool() const noexcept { return mPtr != nullptr; }
    bool isNull() const noexcept { return mPtr == nullptr; }

    friend bool operator==(SmartPtr const& a, SmartPtr const& b) noexcept { return a.mPtr == b.mPtr; }
    friend bool operator==(SmartPtr const& a, T const* b) noexcept { return a.mPtr == b; }
    friend bool operator==(SmartPtr const& a, std::nullptr_t) noexcept { return a.mPtr == nullptr; }

private:
    T* mPtr = nullptr;
};

} // namespace base::core
