// An object manager that only keeps the actions posted to it, for a test to run them as the
// object-manager thread would, when it wants.
#pragma once

#include "pindra/core/ObjectManager.h"
#include "pindra/core/ObjectManagerAction.h"

#include <memory>
#include <mutex>
#include <vector>

namespace plugin_host_test {

class QueueingObjectManager : public pindra::core::ObjectManager {
public:
    void asyncExec(pindra::core::ObjectManagerAction* action) override {
        std::lock_guard<std::mutex> guard(mLock);
        mActions.emplace_back(action);
    }
    bool isObjectManagerThread() const override { return true; }
    void processNextActionOrNonInputEvents() override {}

    // Runs what is queued now (not what those actions queue) and answers how many ran.
    size_t runAll() {
        std::vector<std::unique_ptr<pindra::core::ObjectManagerAction>> taken;
        {
            std::lock_guard<std::mutex> guard(mLock);
            taken.swap(mActions);
        }
        for (auto const& action : taken)
            action->execute(this);
        return taken.size();
    }
    // Drops what is queued unrun.
    void dropAll() {
        std::lock_guard<std::mutex> guard(mLock);
        mActions.clear();
    }
    size_t count() {
        std::lock_guard<std::mutex> guard(mLock);
        return mActions.size();
    }

private:
    std::mutex mLock;
    std::vector<std::unique_ptr<pindra::core::ObjectManagerAction>> mActions;
};

} // namespace plugin_host_test
