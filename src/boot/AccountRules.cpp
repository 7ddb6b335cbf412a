/*
 * Checks form input locally and reports the first broken rule as a message key, with an empty
 * string meaning that the input passes. The form checks test for empty fields first, then length,
 * then the rules that compare or parse values. Nothing here keeps state.
 */
#include "boot/AccountRules.h"

#include <initializer_list>

#include "core/Global.h"
#include "engine/ui/InputField.h"

namespace AccountRules {

namespace {

bool anyEmpty(std::initializer_list<std::string_view> values) {
    for (auto v : values)
        if (v.empty()) return true;
    return false;
}

bool anyShort(std::initializer_list<std::string_view> values) {
    // Counts characters, not bytes: "é1" takes three bytes in UTF-8 but is two characters, so it
    // is too short.
    for (auto v : values)
        if (engine::InputField::countChars(std::string(v)) < kMinLength) return true;
    return false;
}

}  // namespace

std::string checkLogin(std::string_view id, std::string_view pwd) {
    if (anyEmpty({id, pwd})) return "NEED_INPUT";
    if (anyShort({id, pwd})) return "LOGIN_LOW_TEXT";
    return {};
}

std::string checkJoin(std::string_view id, std::string_view pwd1, std::string_view pwd2, std::string_view email) {
    // Must come before the length test, which an empty field would also fail, giving the wrong
    // message.
    if (anyEmpty({id, pwd1, pwd2, email})) return "NEED_INPUT";
    if (anyShort({id, pwd1, pwd2})) return "LOGIN_LOW_TEXT";
    if (pwd1 != pwd2) return "LOGIN_DIFFIRENT_MATCH_PASSWORD";
    if (!Global::IsValidEmail(email)) return "WRONG_EMAIL";
    return {};
}

std::string checkFindPassword(std::string_view id, std::string_view email) {
    if (anyEmpty({id, email})) return "NEED_INPUT";
    if (anyShort({id})) return "LOGIN_LOW_TEXT";
    if (!Global::IsValidEmail(email)) return "WRONG_EMAIL";
    return {};
}

std::string checkChangePassword(std::string_view oldPwd, std::string_view newPwd1, std::string_view newPwd2) {
    if (anyEmpty({oldPwd, newPwd1, newPwd2})) return "NEED_INPUT";
    if (anyShort({oldPwd, newPwd1, newPwd2})) return "LOGIN_LOW_TEXT";
    if (newPwd1 != newPwd2) return "LOGIN_DIFFIRENT_MATCH_PASSWORD";
    // The two new entries are known to be equal here, so comparing one of them with the old
    // password is enough.
    if (newPwd1 == oldPwd) return "SAME_OLD_PASS";
    return {};
}

// An empty nickname never enters the loop and is refused; " a " passes because of its one letter.
bool nicknameUsable(std::string_view nick) {
    for (unsigned char c : nick)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return true;
    return false;
}

}  // namespace AccountRules
