/*
 * Builds and frees queue records whose struct and payload both come from the TemporaryAllocator,
 * which is told a block's size again on release. Deleting a record does not return its payload, so
 * releaseData or takeData has to come before delete.
 */
#include "src/main/cpp/midiserver/MidiProviderMessage.h"

#include "base/core/TemporaryAllocator.h"

#include <cstring>

MidiProviderMessage* MidiProviderMessage::create(int32_t type, int32_t port, int32_t value, uint8_t const* payload,
                                                 int32_t length, int64_t time) {
    auto* record = new MidiProviderMessage;
    record->type = type;
    record->port = port;
    record->value = value;
    record->time = time;
    if (length > 0) {
        // The extra byte holds the closing zero: a 3-byte payload takes a 4-byte block, and
        // releaseData passes the same 4.
        auto* block =
            static_cast<uint8_t*>(base::core::TemporaryAllocator::allocate(static_cast<unsigned long>(length) + 1));
        std::memcpy(block, payload, static_cast<size_t>(length));
        block[length] = 0;
        record->data = block;
        record->length = length;
    }
    return record;
}

void MidiProviderMessage::releaseData() noexcept {
    if (data)
        base::core::TemporaryAllocator::release(static_cast<unsigned long>(length) + 1, data);
    data = nullptr;
}

void* MidiProviderMessage::operator new(size_t size) {
    return base::core::TemporaryAllocator::allocate(size);
}

void MidiProviderMessage::operator delete(void* block, size_t size) {
    base::core::TemporaryAllocator::release(size, block);
}
