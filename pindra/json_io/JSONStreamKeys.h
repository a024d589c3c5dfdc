// The keys of the JSON object streams' records: what the streaming writer writes and the streaming
// reader expects. Fixed texts, made at process start.
#pragma once

#include "base/core/String.h"

namespace pindra::json_io {

struct JSONStreamKeys {
    static base::core::String const TYPE;           // "type"
    static base::core::String const CLASS;          // "class"
    static base::core::String const OBJECT_ID;      // "object_id"
    static base::core::String const DATA;           // "data"
    static base::core::String const OBJECT_REF;     // "object_ref"
    static base::core::String const EXT_OBJECT_REF; // "ext_object_ref"
};

} // namespace pindra::json_io
