/*
 * Turns a channel-count setting, kept as an ordinal, into a number of channels through a fixed
 * table.
 */
#include "src/main/model-cpp/component/ComponentWithChannelCount.h"

namespace mvr::core {

ComponentWithChannelCount::~ComponentWithChannelCount() = default;

int ComponentWithChannelCount::numChannelsForOrdinal(int32_t ordinal) {
    static constexpr int channels[] = {2, 1, 1, 2, 4, 0, 8};
    // Ordinal 6 gives 8; ordinal 5 and values outside 0 to 6 give 0.
    return ordinal >= 0 && ordinal < 7 ? channels[ordinal] : 0;
}

int ComponentWithChannelCount::getNumChannels() const {
    ChannelCount const* count = getChannelCount();
    // A missing setting reads as ordinal 0, hence 2 channels.
    return numChannelsForOrdinal(count ? count->get() : 0);
}

} // namespace mvr::core
