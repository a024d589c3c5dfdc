// What the sampler's model hooks share: the check that keeps an int32 value the application sends inside
// its declared limits before it is stored (the narrow fields would otherwise wrap it), and the split of a
// playback path into the media reference the nodes hold. Object-manager thread.
#pragma once

#include "base/core/String.h"
#include "src/main/cpp/NodeManager.h"

#include <cstdint>
#include <string>

namespace engine {
class MediaRef;
} // namespace engine

namespace mvr::core {

// "<member> <value> is outside <minimum> to <maximum>", or empty when the value lies within them.
std::string outsideLimits(char const* member, int32_t value, int32_t minimum, int32_t maximum);
// False, with the refusal on standard error, when value lies outside [minimum, maximum].
bool isWithinLimits(char const* member, int32_t value, int32_t minimum, int32_t maximum);

// A media reference in a block the audio thread can hand back to the object-manager thread when it
// replaces it, so that neither the reference's delete nor the item's unload runs there.
struct HeldMediaRef final : RetiredBlock {
    explicit HeldMediaRef(engine::MediaRef* held) : ref(held) {}
    ~HeldMediaRef() override;
    HeldMediaRef(HeldMediaRef const&) = delete;
    HeldMediaRef& operator=(HeldMediaRef const&) = delete;

    engine::MediaRef* const ref;
};

// The reference a playback path ("<file>" or "<file>?<byte offset>") names. False, with a line on
// standard error, when the text after the "?" is no offset: the caller keeps what it had. An empty path
// and a file that cannot be loaded (also with a line) give true and a null reference.
bool resolvePlaybackPath(base::core::String const& path, engine::MediaRef*& ref);

} // namespace mvr::core
