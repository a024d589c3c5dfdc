// What the relationship requests and the operation invocations of the peer share: the texts of the
// reports on members of the wrong kind, the test whether an object may go into a relationship, and the
// reading of the objects that travel inside a request.
//
// Everything the peer sends is checked before it touches the replica: a bad request is reported through
// the assertion facility ("Unsupported operation: ...", PINDRA_REPORT_UNSUPPORTED_OPERATION) and dropped,
// so that no bytes of the peer can stop the engine, corrupt the tree or leave a dangling pointer.
// Object-manager thread only.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <cstdint>
#include <vector>

namespace pindra::client {
class Client;
} // namespace pindra::client

namespace pindra::core {
class Member;
class ModelObject;
class RelationshipDefinition;
} // namespace pindra::core

namespace pindra::protocol {

// Why the member found for `memberId` is not of the kind the request needs: "No member with id ..." when
// there is none, else "Member with id ... is not " + kind.
base::core::String wrongMemberKind(int32_t memberId, pindra::core::ModelObject const* object,
                                   pindra::core::Member const* member, char const* kind);

// Why `relationship` of `owner` cannot take `target`, or the empty text when it can: the target must be
// of the relationship's class; an owned relationship takes no object that has a parent, is the replica's
// root, or is the owner or one of its ancestors (that would make a cycle), and no new object that carries
// an id the replica uses already (outside `replaced`, the owned object it takes the place of); a weak
// relationship takes no new object, since nothing would keep it alive.
base::core::String whyRelationshipCannotHold(pindra::client::Client* client, pindra::core::ModelObject const* owner,
                                             pindra::core::RelationshipDefinition const* relationship,
                                             pindra::core::ModelObject const* target, bool isNewObject,
                                             pindra::core::ModelObject const* replaced = nullptr);

// The object that travels in a request, read with the client's model and read options from compact-binary
// bytes or from JSON text. A failure to read is reported ("Could not deserialize object from data sent by
// server: " and the reader's reason) and gives false; so does no object at all when one is required.
bool readObjectData(pindra::client::Client* client, std::vector<unsigned char> const& data,
                    base::core::Object const* request, bool required,
                    base::core::SmartPtr<pindra::core::ModelObject>& object);
bool readJSONObjectData(pindra::client::Client* client, base::core::String const& text,
                        base::core::Object const* request, bool required,
                        base::core::SmartPtr<pindra::core::ModelObject>& object);

} // namespace pindra::protocol
