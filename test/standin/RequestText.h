// The one-line text of a protocol message for the stand-in's report, made from the message's own class
// definition: the class name, then its members in wire order. "object_id" becomes object=<id>; the member
// ids ("property_id", "operation_id", "relationship_id") become member=<name> when the addressed object is
// known, else member=#<id>. Values: numbers, true/false, quoted texts, enumeration value names,
// [lists], bytes:<hex>, nested objects as class{...}, protocol values holding one value as int32:5.
//
//   int32_value_change_request object=1 member=active_document_service_id value=5
//   invoke_operation_request object=1 member=engine_opened_audio_device arguments=[int32:48000,int32:512]
#pragma once

#include "pindra/core/ModelObject.h"
#include "pindra/protocol/test/WireBytes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace standin {

using ObjectLookup = std::function<pindra::core::ModelObject*(int32_t id)>;

std::string describeMessage(pindra::core::ModelObject const* message, ObjectLookup const& lookup);

// The requests of a message in order, composites opened (also nested ones); a message that is no
// composite is its own only entry.
std::vector<pindra::core::ModelObject*> flattenComposites(pindra::core::ModelObject* message);

// Lower-case hexadecimal without separators, as the protocol tests write bytes.
using protocoltest::hex;

} // namespace standin
