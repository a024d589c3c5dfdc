#pragma once

#include "base/core/JSONScanner.h"
#include "pindra/io/SerializationException.h"

namespace pindra::json_io {

// The type of a value wrapper names no kind of value.
class UnknownTypeIdentifierException : public pindra::io::SerializationException {
public:
    explicit UnknownTypeIdentifierException(base::json_scanner::JSONScanner::StringLiteralToken* token)
        : SerializationException(base::core::String("Unknown type identifier"), nullptr), mToken(token) {}
    QUENDA_EXCEPTION_CLONE(UnknownTypeIdentifierException)

    base::json_scanner::JSONScanner::StringLiteralToken* getToken() const { return mToken.get(); }

private:
    base::core::SmartPtr<base::json_scanner::JSONScanner::StringLiteralToken> mToken;
};

} // namespace pindra::json_io
