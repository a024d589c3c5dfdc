#include "core/Engine.h"

#include "core/Context.h"
#include "core/EngineNode.h"

#include <cmath>

namespace engine {

Engine* Engine::sInstance = nullptr;

Engine::Engine() : mContext(new Context()) {
    sInstance = this;
}

Engine::~Engine() {
    if (sInstance == this)
        sInstance = nullptr;
    delete mRoot;
    delete mContext;
}

int Engine::getSampleRate() const {
    return int(std::round(mContext->getSampleRate()));
}

} // namespace engine
