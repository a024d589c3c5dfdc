#pragma once

#include "base/core/JSONScanner.h"
#include "pindra/io/SerializationException.h"

namespace pindra::json_io {

// An envelope or member name other than the one the structure needs.
class UnexpectedIdentifierException : public pindra::io::SerializationException {
public:
    explicit UnexpectedIdentifierException(base::json_scanner::JSONScanner::StringLiteralToken* token)
        : SerializationException(base::core::String("Unexpected identifier"), nullptr), mToken(token) {}
    QUENDA_EXCEPTION_CLONE(UnexpectedIdentifierException)

    base::json_scanner::JSONScanner::StringLiteralToken* getToken() const { return mToken.get(); }

private:
    base::core::SmartPtr<base::json_scanner::JSONScanner::StringLiteralToken> mToken;
};

} // namespace pindra::json_io
