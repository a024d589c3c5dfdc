#pragma once

#include <functional>
#include <utility>

namespace pindra::core {

// A unit of work, not reference counted: whoever holds the pointer owns it and deletes it after
// running it (the event thread does so for everything posted to it).
class Runnable {
public:
    virtual void run() = 0;
    virtual ~Runnable() {}
};

class FunctionRunnable : public Runnable {
public:
    explicit FunctionRunnable(std::function<void()>&& function) : mFunction(std::move(function)) {}
    void run() override { mFunction(); }

private:
    std::function<void()> mFunction;
};

} // namespace pindra::core
