/*
 * Builds and moves lists of port types and frees their heap part. The portList overloads pass
 * their arguments through listOf, which sizes the list first and then fills it by index, so inline
 * and overflow slots need no separate handling.
 */
#include "src/main/cpp/core/PortList.h"

#include <initializer_list>

namespace engine {

PortList::PortList(size_t count) : mCount(count) {
    // A count of 6 allocates two zero-filled slots; up to four, the pointer stays null.
    if (count > INLINE_COUNT)
        mOverflow = new PortType[count - INLINE_COUNT]();
}

PortList::PortList(PortList&& other) noexcept : mOverflow(other.mOverflow), mCount(other.mCount) {
    for (size_t i = 0; i < INLINE_COUNT; ++i)
        mInline[i] = other.mInline[i];
    // The source gives up the array, so its destructor does not free it a second time.
    other.mOverflow = nullptr;
    other.mCount = 0;
}

PortList& PortList::operator=(PortList&& other) noexcept {
    // Without this test, self-assignment would free the array and then keep using it.
    if (this != &other) {
        delete[] mOverflow;
        for (size_t i = 0; i < INLINE_COUNT; ++i)
            mInline[i] = other.mInline[i];
        mOverflow = other.mOverflow;
        mCount = other.mCount;
        other.mOverflow = nullptr;
        other.mCount = 0;
    }
    return *this;
}

PortList::~PortList() {
    delete[] mOverflow;
}

namespace {

PortList listOf(std::initializer_list<PortType> types) {
    PortList list(types.size());
    size_t i = 0;
    for (PortType type : types)
        list[i++] = type;
    return list;
}

} // namespace

PortList portList() {
    return PortList();
}
PortList portList(PortType t1) {
    return listOf({t1});
}
PortList portList(PortType t1, PortType t2) {
    return listOf({t1, t2});
}
PortList portList(PortType t1, PortType t2, PortType t3) {
    return listOf({t1, t2, t3});
}
PortList portList(PortType t1, PortType t2, PortType t3, PortType t4) {
    return listOf({t1, t2, t3, t4});
}
PortList portList(PortType t1, PortType t2, PortType t3, PortType t4, PortType t5) {
    return listOf({t1, t2, t3, t4, t5});
}

} // namespace engine
