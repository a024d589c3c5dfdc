#include "src/main/model-cpp/requests/Request.h"

namespace pindra::protocol {

void Request::initRequest() {
    initRequestProperties();
}

} // namespace pindra::protocol
