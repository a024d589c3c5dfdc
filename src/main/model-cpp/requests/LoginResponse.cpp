#include "src/main/model-cpp/requests/LoginResponse.h"

namespace pindra::protocol {

void LoginResponse::initLoginResponse() {
    initLoginResponseProperties();
}

} // namespace pindra::protocol
