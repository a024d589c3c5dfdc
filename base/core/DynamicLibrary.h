// A shared library loaded at run time, possibly under one of several candidate names (the audio
// back-ends load their client libraries this way). Subclasses resolve their symbols in onLoad.
// The destructor does not close the library: symbols resolved from it may outlive the object.
#pragma once

#include "base/core/Exception.h"
#include "base/core/Object.h"
#include "base/core/String.h"

#include <vector>

namespace base::core {

class DynamicLibraryNotFoundException : public IOException {
public:
    explicit DynamicLibraryNotFoundException(String const& message, Exception const* cause = nullptr)
        : IOException(message, cause) {}
    QUENDA_EXCEPTION_CLONE(DynamicLibraryNotFoundException)
};

class DynamicLibrary : public Object {
public:
    DynamicLibrary() = default;

    void load(String const& path);
    // Tries the paths in order and keeps the first that loads.
    void load(String const& name, std::vector<String>& paths);
    // Adopts a handle opened elsewhere; if onLoad throws, the handle is forgotten, not closed.
    void loadFromPointer(void* handle);
    void* getSymbolAddress(char const* name);
    void* loadSymbolAddress(char const* name);
    bool isLoaded() const { return mHandle != nullptr; }
    void unload();

    virtual void onLoad() {}

private:
    void* mHandle = nullptr;
};

} // namespace base::core
