#pragma once

#include "pindra/io/SerializationException.h"

namespace pindra::io {

class TypeIdentifier;

// A value of one kind was asked for in a form that its type identifier does not offer.
class CannotConvertTypeException : public SerializationException {
public:
    // "Cannot convert a value from type <from> to type <to>."
    CannotConvertTypeException(TypeIdentifier* from, TypeIdentifier* to);
    QUENDA_EXCEPTION_CLONE(CannotConvertTypeException)

    TypeIdentifier* getFromType() const { return mFromType; }
    TypeIdentifier* getToType() const { return mToType; }

private:
    TypeIdentifier* mFromType;
    TypeIdentifier* mToType;
};

} // namespace pindra::io
