/*
 * Remembers the last sign-in between starts. Each call looks up the platform through platform()
 * and does without it when there is none, so no pointer is kept here.
 */
#include "boot/StoredLogin.h"

#include "core/Log.h"
#include "engine/core/Engine.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"

engine::Platform* StoredLogin::platform() {
    engine::Engine* e = engine::Engine::current();
    return e ? engine::Platform::of(*e) : nullptr;
}

int StoredLogin::loginType() {
    auto* p = platform();
    // A missing key reads as 0, the ID route, where an empty ID and password bring up the sign-in
    // form.
    return p ? p->settings().getInt(kLogin, 0) : 0;
}

std::string StoredLogin::userId() {
    auto* p = platform();
    return p ? p->settings().getString(kUserId) : std::string();
}

std::string StoredLogin::password() {
    auto* p = platform();
    if (!p) return {};
    return p->credentials().get(kUserPwd).value_or(std::string());
}

void StoredLogin::saveIdLogin(const std::string& id, const std::string& pwd) {
    auto* p = platform();
    if (!p) return;
    p->settings().setInt(kLogin, 0);
    p->settings().setString(kUserId, id);
    if (!p->credentials().set(kUserPwd, pwd)) Log::warn("boot: the password could not be stored; the next start asks again");
}

void StoredLogin::saveGamesLogin() {
    // Only the type changes; a stored ID and password stay.
    if (auto* p = platform()) p->settings().setInt(kLogin, 1);
}

void StoredLogin::clear() {
    auto* p = platform();
    if (!p) return;
    p->settings().deleteKey(kLogin);
    p->settings().deleteKey(kUserId);
    // The password's plain-settings key goes too, in case an unmigrated one is still there.
    p->settings().deleteKey(kUserPwd);
    p->credentials().remove(kUserPwd);
}

void StoredLogin::migrateLegacyPassword() {
    if (auto* p = platform()) engine::migratePlainSecret(p->settings(), p->credentials(), kUserPwd);
}
