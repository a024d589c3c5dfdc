/*
 * A plain pair of user name and id with no way to be applied by itself; UserAddedEvent takes one
 * to the client.
 */
#pragma once

#include "model-gen/pindra_protocol/UserInfoBase.h"

namespace pindra::protocol {

class UserInfo : public UserInfoBase {
public:
    UserInfo() = default;
    ~UserInfo() override = default;

    // Assigns the members, inherited ones first.
    void initUserInfo(base::core::String const& userName, int32_t userId);
    static base::core::SmartPtr<UserInfo> create(base::core::String const& userName, int32_t userId);
};

} // namespace pindra::protocol
