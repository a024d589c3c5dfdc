/*
 * Loads a shared library through dlopen and looks up its symbols, with mHandle as the one sign
 * that a library is loaded. Both ways of loading set mHandle before calling onLoad(), so that hook
 * can already look up symbols.
 */
#include "base/core/DynamicLibrary.h"

#include "base/core/StringBuilder.h"

#include <dlfcn.h>

namespace base::core {

namespace {

String lastDlError() {
    char const* error = dlerror();
    return String(error ? error : "");
}

} // namespace

void DynamicLibrary::load(String const& path) {
    if (mHandle)
        return;
    // RTLD_NOW resolves undefined functions here, so a library that lacks one fails now and not at
    // the first call.
    void* handle = dlopen(path.getStdString().c_str(), RTLD_NOW);
    if (!handle)
        throw DynamicLibraryNotFoundException(
            String(StringBuilder("Could not load dynamic library \"") + path + "\": " + lastDlError()));
    // The library stays loaded when onLoad throws: its symbols may already have been handed out.
    mHandle = handle;
    onLoad();
}

void DynamicLibrary::load(String const& name, std::vector<String>& paths) {
    if (mHandle)
        return;
    for (String const& path : paths) {
        try {
            load(path);
            return;
        } catch (DynamicLibraryNotFoundException const&) {
            // The summary below replaces the per-path messages.
        }
    }
    StringBuilder message;
    message + "Could not load " + name + " library from possible paths:\n";
    for (String const& path : paths)
        message + path + '\n';
    throw DynamicLibraryNotFoundException(String(message));
}

void DynamicLibrary::loadFromPointer(void* handle) {
    mHandle = handle;
    try {
        onLoad();
    } catch (...) {
        // Forgets the handle without dlclose, so it stays open for the caller to deal with.
        mHandle = nullptr;
        throw;
    }
}

void* DynamicLibrary::getSymbolAddress(char const* name) {
    if (!mHandle)
        return nullptr;
    return dlsym(mHandle, name);
}

void* DynamicLibrary::loadSymbolAddress(char const* name) {
    // Clears any earlier error, so that the message below describes this lookup.
    dlerror();
    void* address = mHandle ? dlsym(mHandle, name) : nullptr;
    if (!address)
        throw IOException(String(StringBuilder("Could not find symbol with name ") + name + ": " + lastDlError()));
    return address;
}

// Addresses looked up earlier may dangle after this; a second call does nothing.
void DynamicLibrary::unload() {
    if (mHandle) {
        dlclose(mHandle);
        mHandle = nullptr;
    }
}

} // namespace base::core
