// The construction of a model object that code (not a reader) makes: allocation, the allocation hook,
// every member at its default (as after reading an object that carries none), the caller's values, then
// the construction hook. For the DSP language's classes without a default constructor, whose class
// definitions refuse newInstance().
#pragma once

#include "pindra/core/ClassDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/PropertyDefinition.h"

namespace vorta {

template <typename T, typename Assign>
base::core::SmartPtr<T> newModelObject(pindra::core::ClassDefinition const* definition, Assign&& assign) {
    base::core::SmartPtr<T> object(static_cast<T*>(definition->allocate()));
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    assign(*object);
    object->afterConstruction();
    return object;
}

} // namespace vorta
