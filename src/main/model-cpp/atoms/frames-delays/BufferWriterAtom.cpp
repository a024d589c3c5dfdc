/*
 * Keeps the list of rings, indexed by voice, and fills it on demand. The getters and the batch
 * methods look with findBuffer first and call createBuffer just for a missing ring, so rings
 * already made stay as they are even if the atom's settings have changed since. The list holds one
 * reference to each ring, and shareBuffersUpTo adds further ones for a set that can outlive the
 * atom.
 */
#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"

#include "model-gen/mavro_core/ChannelCount.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"

#include <algorithm>

namespace mvr::common_atoms {

BufferWriterAtom::~BufferWriterAtom() = default;

engine::ProcessorCreator BufferWriterAtom::getProcessorCreator() const {
    return engine::processorCreator<BufferWriterAtomProcessor>();
}

void BufferWriterAtom::afterRead(pindra::core::ReadOptions*) {}

void BufferWriterAtom::createBuffer(int index) {
    if (index < 0)
        return;
    if (mBuffers.capacity() < size_t(RESERVED_VOICES))
        mBuffers.reserve(std::max(size_t(RESERVED_VOICES), size_t(index) + 1));
    engine::Engine const* engine = engine::Engine::getInstance();
    int rate = engine != nullptr ? engine->getSampleRate() : 48000;
    if (getOversample())
        rate *= 4;
    mvr::core::ChannelCount const* count = getChannelCount();
    // Without a channel count the ordinal is 0, which gives 2 channels normally but 1 with
    // oversampling, where only ordinal 6 gives 2.
    int32_t const ordinal = count != nullptr ? count->get() : 0;
    int32_t const channels = getOversample() ? (ordinal == 6 ? 2 : 1) : (ordinal == 3 || ordinal == 0 ? 2 : 1);
    double const length = getBufferLength() * (channels == 2 ? 2.0 : 1.0);
    int32_t const capacity = SharedAudioBuffer::capacityFor(rate, length);
    while (mBuffers.size() <= size_t(index))
        mBuffers.emplace_back();
    // Lower voices get a ring only where theirs is missing, but the one at index is replaced even
    // if it exists; callers that want to keep it must check findBuffer first.
    for (int i = 0; i <= index; ++i)
        if (mBuffers[size_t(i)] == nullptr || i == index)
            mBuffers[size_t(i)] = base::core::SmartPtr<SharedAudioBuffer>(new SharedAudioBuffer(channels, capacity));
}

base::core::SmartPtr<SharedAudioBuffer> BufferWriterAtom::getSharedBuffer(int index) {
    return base::core::SmartPtr<SharedAudioBuffer>(getBuffer(index));
}

SharedAudioBuffer* BufferWriterAtom::getBuffer(int index) {
    if (index < 0)
        return nullptr;
    if (findBuffer(index) == nullptr)
        createBuffer(index);
    return findBuffer(index);
}

void BufferWriterAtom::createBuffers() {
    createBuffersUpTo(getEffeciveNumVoices());
}

void BufferWriterAtom::createBuffersUpTo(int count) {
    // A negative count is raised to 0 before the cast, since as a size_t it would become a huge
    // request and reserve would throw.
    mBuffers.reserve(std::max({size_t(RESERVED_VOICES), size_t(std::max(count, 0)), mBuffers.capacity()}));
    for (int i = 0; i < count; ++i)
        if (findBuffer(i) == nullptr)
            createBuffer(i);
}

std::unique_ptr<SharedAudioBufferSet> BufferWriterAtom::shareBuffersUpTo(int count) {
    createBuffersUpTo(count);
    auto rings = std::make_unique<SharedAudioBufferSet>();
    rings->rings.reserve(size_t(std::max(count, 0)));
    // Pushed in voice order, so a ring's position in the set is its voice index.
    for (int voice = 0; voice < count; ++voice)
        rings->rings.push_back(getSharedBuffer(voice));
    return rings;
}

SharedAudioBuffer* BufferWriterAtom::findBuffer(int index) const {
    return index >= 0 && size_t(index) < mBuffers.size() ? mBuffers[size_t(index)].get() : nullptr;
}

} // namespace mvr::common_atoms
