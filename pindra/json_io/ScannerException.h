#pragma once

#include "base/core/JSONScanner.h"
#include "pindra/io/SerializationException.h"

namespace pindra::json_io {

// A lexical error of the JSON scanner, carried as the cause, while objects were read.
class ScannerException : public pindra::io::SerializationException {
public:
    explicit ScannerException(base::json_scanner::JSONScanner::Exception const* cause)
        : SerializationException(base::core::String("Scanner error"), cause) {}
    QUENDA_EXCEPTION_CLONE(ScannerException)
};

} // namespace pindra::json_io
