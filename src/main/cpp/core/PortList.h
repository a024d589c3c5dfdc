/*
 * Declares a move-only list of port types and the helpers that build one from up to five types.
 * Its size is fixed at construction and changes only when another list is moved in or out; the
 * index operators hide whether an entry lies inline or on the heap.
 */
#pragma once

#include "src/main/cpp/port/PortType.h"

#include <cstddef>
#include <cstdint>

namespace engine {

// An ordered list of port types with room for four inline; longer lists keep the rest in a zero-filled
// heap array. Movable, not copyable.
class PortList {
public:
    static constexpr size_t INLINE_COUNT = 4;

    PortList() = default;
    explicit PortList(size_t count);
    PortList(PortList&& other) noexcept;
    PortList& operator=(PortList&& other) noexcept;
    PortList(PortList const&) = delete;
    PortList& operator=(PortList const&) = delete;
    ~PortList();

    size_t size() const { return size_t(mCount); }
    // The index is not checked and must be below size(). Index 5 reads mOverflow[1].
    PortType& operator[](size_t i) { return i < INLINE_COUNT ? mInline[i] : mOverflow[i - INLINE_COUNT]; }
    PortType operator[](size_t i) const { return i < INLINE_COUNT ? mInline[i] : mOverflow[i - INLINE_COUNT]; }
    bool hasOverflow() const { return mOverflow != nullptr; }

    // The engine:: prefix is needed because the member's name hides the free function.
    unsigned numChannels(size_t i) const { return engine::numChannels((*this)[i]); }
    bool isEventPort(size_t i) const { return engine::isEventPort((*this)[i]); }
    bool isAudioPort(size_t i) const { return engine::isAudioPort((*this)[i]); }
    bool isAudio64Port(size_t i) const { return engine::isAudio64Port((*this)[i]); }

private:
    PortType mInline[INLINE_COUNT] = {};
    // Owned by this list; null while four slots are enough.
    PortType* mOverflow = nullptr;
    // Counts inline and overflow entries together.
    uint64_t mCount = 0;
};

PortList portList();
PortList portList(PortType t1);
PortList portList(PortType t1, PortType t2);
PortList portList(PortType t1, PortType t2, PortType t3);
PortList portList(PortType t1, PortType t2, PortType t3, PortType t4);
PortList portList(PortType t1, PortType t2, PortType t3, PortType t4, PortType t5);

} // namespace engine
