#pragma once

#include "model-gen/pindra_protocol/ErrorValueBase.h"

namespace pindra::protocol {

// The peer's failure answer to a synchronous request, in place of a value. It carries no code and no
// text: the waiting call returns no object, as after a void answer.
class ErrorValue : public ErrorValueBase {
public:
    ErrorValue() = default;
    ~ErrorValue() override = default;

    // Assigns the members, inherited ones first.
    void initErrorValue();
    static base::core::SmartPtr<ErrorValue> create();

    // Releases the client's pending response and marks the response as arrived.
    void applyToClient(pindra::client::Client* client) override;
};

} // namespace pindra::protocol
