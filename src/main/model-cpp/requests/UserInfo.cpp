/*
 * Builds a record of a user's name and id; there is no inherited init to call, so the one
 * properties step assigns both.
 */
#include "src/main/model-cpp/requests/UserInfo.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void UserInfo::initUserInfo(base::core::String const& userName, int32_t userId) {
    initUserInfoProperties(userName, userId);
}

base::core::SmartPtr<UserInfo> UserInfo::create(base::core::String const& userName, int32_t userId) {
    return createModelObject<UserInfo>(&UserInfo::initUserInfo, userName, userId);
}

} // namespace pindra::protocol
