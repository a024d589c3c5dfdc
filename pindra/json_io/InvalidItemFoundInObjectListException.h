#pragma once

#include "base/core/JSONScanner.h"
#include "pindra/io/SerializationException.h"

namespace pindra::json_io {

// An object-list item that is neither an envelope, a string nor null.
class InvalidItemFoundInObjectListException : public pindra::io::SerializationException {
public:
    explicit InvalidItemFoundInObjectListException(base::json_scanner::JSONScanner::Token* token)
        : SerializationException(base::core::String("Invalid item found in object list"), nullptr), mToken(token) {}
    QUENDA_EXCEPTION_CLONE(InvalidItemFoundInObjectListException)

    base::json_scanner::JSONScanner::Token* getToken() const { return mToken.get(); }

private:
    base::core::SmartPtr<base::json_scanner::JSONScanner::Token> mToken;
};

} // namespace pindra::json_io
