#include "pindra/json_io/UnexpectedTokenException.h"

#include "base/core/StringBuilder.h"

namespace pindra::json_io {

namespace {

base::core::String composeMessage(base::json_scanner::JSONScanner::Token* token) {
    return base::core::String(base::core::StringBuilder("Unexpected ") + token->getTypeName() + " token with text \"" +
                              token->getText() + "\" at " + token->getStartLocation().asString() + ".");
}

} // namespace

UnexpectedTokenException::UnexpectedTokenException(base::json_scanner::JSONScanner::Token* token,
                                                   base::core::String const& expected)
    : SerializationException(composeMessage(token), nullptr), mToken(token), mExpected(expected) {}

} // namespace pindra::json_io
