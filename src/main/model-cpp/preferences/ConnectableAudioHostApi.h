/*
 * Adds no behaviour to the generated base class; what remains abstract there stays so here.
 */
#pragma once

#include "model-gen/mavro_preferences/ConnectableAudioHostApiBase.h"

namespace mvr::preferences {

class ConnectableAudioHostApi : public ConnectableAudioHostApiBase {
public:
    ConnectableAudioHostApi() = default;
    ~ConnectableAudioHostApi() override = default;
};

} // namespace mvr::preferences
