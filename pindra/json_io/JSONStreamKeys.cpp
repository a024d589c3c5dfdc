/*
 * Holds six shared strings, built once during static initialisation; code that runs earlier in
 * that phase must not read them. The last two match the names of the reference kinds in
 * TypeIdentifier.
 */
#include "pindra/json_io/JSONStreamKeys.h"

#include "base/core/ProcessStart.h"

namespace pindra::json_io {

base::core::String const JSONStreamKeys::TYPE QUENDA_AT_PROCESS_START(4)("type");
base::core::String const JSONStreamKeys::CLASS QUENDA_AT_PROCESS_START(4)("class");
base::core::String const JSONStreamKeys::OBJECT_ID QUENDA_AT_PROCESS_START(4)("object_id");
base::core::String const JSONStreamKeys::DATA QUENDA_AT_PROCESS_START(4)("data");
base::core::String const JSONStreamKeys::OBJECT_REF QUENDA_AT_PROCESS_START(4)("object_ref");
base::core::String const JSONStreamKeys::EXT_OBJECT_REF QUENDA_AT_PROCESS_START(4)("ext_object_ref");

} // namespace pindra::json_io
