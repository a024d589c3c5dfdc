#pragma once

#include "base/core/JSONScanner.h"
#include "pindra/io/SerializationException.h"

namespace pindra::json_io {

// The JSON object reader found a token of another kind than the text's structure needs there.
class UnexpectedTokenException : public pindra::io::SerializationException {
public:
    // "Unexpected <kind> token with text "<text>" at <location>."; expected names the kind wanted.
    UnexpectedTokenException(base::json_scanner::JSONScanner::Token* token, base::core::String const& expected);
    QUENDA_EXCEPTION_CLONE(UnexpectedTokenException)

    base::json_scanner::JSONScanner::Token* getToken() const { return mToken.get(); }
    base::core::String getExpected() const { return mExpected; }

private:
    base::core::SmartPtr<base::json_scanner::JSONScanner::Token> mToken;
    base::core::String mExpected;
};

} // namespace pindra::json_io
