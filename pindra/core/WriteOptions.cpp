/*
 * Defines the three shared option sets, each a static object around one property filter, and the
 * base class's answers about external objects. By default no object is external, so a subclass
 * that changes this has to override both external-object methods together.
 */
#include "pindra/core/WriteOptions.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "pindra/core/Property.h"

namespace pindra::core {

namespace {

// The shared instances are static objects: pinned, so that counted references never free them.
class SharedWriteOptions : public WriteOptions {
public:
    explicit SharedWriteOptions(PropertyFilter filter) : WriteOptions(filter, base::core::String()) {
        allocatedOnStack();
    }
};

SharedWriteOptions gDefault QUENDA_AT_PROCESS_START_AFTER(6, 22)(PropertyFilters::NON_TRANSIENT_PROPERTIES);
SharedWriteOptions gNoDefaultValues
    QUENDA_AT_PROCESS_START_AFTER(6, 22)(PropertyFilters::NON_TRANSIENT_PROPERTIES_NOT_AT_DEFAULT_VALUE);
SharedWriteOptions gAllProperties QUENDA_AT_PROCESS_START_AFTER(6, 22)(PropertyFilters::ALL_PROPERTIES);

} // namespace

// Only addresses are taken here, so these pointers are set before any process-start step runs; the
// filters behind them are usable only once their own step has constructed the objects.
WriteOptions* const WriteOptions::DEFAULT = &gDefault;
WriteOptions* const WriteOptions::NO_DEFAULT_VALUES = &gNoDefaultValues;
WriteOptions* const WriteOptions::ALL_PROPERTIES = &gAllProperties;

bool WriteOptions::isObjectExternal(ModelObject*, ModelObject*) const {
    return false;
}

base::core::String WriteOptions::getExternalReference(ModelObject*, ModelObject*) const {
    base::core::abort(base::core::String("Illegal state: getExternalReference needs to be overridden if "
                                         "isObjectExternal returns true"),
                      "src/main/cpp/WriteOptions", 59);
}

// Goes through the virtual overload, so a subclass that overrides that one changes this answer
// too.
bool WriteOptions::shouldWriteProperty(Property* property) const {
    return shouldWriteProperty(property->getParent(), property->getDefinition());
}

} // namespace pindra::core
