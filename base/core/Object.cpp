/*
 * Ends the life of reference-counted objects and gives them a printable identity. The release that
 * brings the count to 0 runs beforeDestruction() and, if that agrees, deleteObject(); the
 * destructor then stamps the count, which lets a later release be recognised.
 */
#include "base/core/Object.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"

#include <cstdio>
#include <typeinfo>

namespace base::core {

Object::~Object() {
    // A fully ordered exchange: the mark is stored and fenced in one locked instruction.
    mRefCount.exchange(OBJECT_WAS_DELETED_MASK, std::memory_order_seq_cst);
}

// Must cope with being called on a destroyed object: that is what the deletion mark is for.
__attribute__((no_sanitize("vptr"))) int32_t Object::decrementRefCount() const {
    if (ARE_ASSERTIONS_ENABLED) {
        static bool skipAlways = false;
        // The mark occupies the top 8 bits, so a live count has to stay between 0 and 0x00FFFFFF.
        // A negative count has those bits set too and is reported the same way.
        if (!skipAlways && (mRefCount.load(std::memory_order_seq_cst) & OBJECT_WAS_DELETED_MASK) != 0) {
            String condition("(mRefCount & OBJECT_WAS_DELETED_MASK) == 0");
            String message("Trying to call decrementRefCount() on an object which is already deleted (or junk)");
            if (assertionFailed(condition, message, "src/main/cpp/Object", 95, &skipAlways))
                breakIntoDebugger();
            if (skipAlways)
                assertionIgnored(condition, message, "src/main/cpp/Object", 95);
        }
    }
    int32_t count = mRefCount.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (count != 0)
        return count;
    // The hook is non-const, hence the cast. If it returns false, the object survives and 0 is
    // still returned.
    Object* self = const_cast<Object*>(this);
    if (self->beforeDestruction())
        deleteObject();
    return 0;
}

char const* Object::getClassName() const {
    // A leading '*' is a marker and not part of the type's mangled name.
    char const* name = typeid(*this).name();
    return *name == '*' ? name + 1 : name;
}

String Object::asString() const {
    char address[40];
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    StringBuilder builder;
    builder.append(getClassName());
    builder.append(Char('@'));
    builder.append(address);
    return String(builder);
}

} // namespace base::core
