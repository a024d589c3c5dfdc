/*
 * Declares the observer of audio ports, which adds only its choice of node.
 */
#pragma once

#include "model-gen/mavro_core/AudioPortObserverBase.h"

namespace mvr::core {

class AudioPortObserver : public AudioPortObserverBase {
public:
    AudioPortObserver() = default;
    ~AudioPortObserver() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
