#pragma once
// The local checks the account forms make before anything is sent. Each returns the
// localised key of the first rule broken, in the forms' order, or "" when the input passes.

#include <string>
#include <string_view>

namespace AccountRules {

// IDs and passwords need at least this many characters (code points).
constexpr std::size_t kMinLength = 3;

std::string checkLogin(std::string_view id, std::string_view pwd);
std::string checkJoin(std::string_view id, std::string_view pwd1, std::string_view pwd2, std::string_view email);
std::string checkFindPassword(std::string_view id, std::string_view email);
std::string checkChangePassword(std::string_view oldPwd, std::string_view newPwd1, std::string_view newPwd2);
// A nickname needs one character that is not white space.
bool nicknameUsable(std::string_view nick);

}  // namespace AccountRules
