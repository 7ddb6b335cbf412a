/*
 * Holds the process-wide state of Global and implements its helpers for localised texts, popups,
 * login keys and simple maths. A text lookup runs from localize through findLocalize into
 * localizeData, where gLang picks the entry or sends the English one through pseudoLocalize. Calls
 * towards popups, pictures, quitting and the keyboard go through the functions in hooks; an empty
 * one leads to a log line or a default value, so the hooks have to be set before these calls can
 * have a visible effect. A fresh login key joins the time text from uniqKeyTimeText with random
 * hex digits.
 */
#include "core/Global.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include <openssl/rand.h>
#include <ctime>

#include "core/Log.h"
#include "core/UserMenuData.h"

#ifndef BRINEWICK_CONTENT_DIR
// Relative fallback, so it resolves against the working directory when the build defines no
// content folder.
#define BRINEWICK_CONTENT_DIR "content"
#endif

Global::Hooks Global::hooks;
std::string Global::resourceRoot = std::string(BRINEWICK_CONTENT_DIR) + "/resources";

// Index 0 stands still; from 1 to 8 the value falls by 0.5 a step, from 4.0 to 0.5.
float Global::fishSpeed[9] = {0.0f, 4.0f, 3.5f, 3.0f, 2.5f, 2.0f, 1.5f, 1.0f, 0.5f};

OrderedMap<int, WheelImgData> Global::gWhIgData;
OrderedMap<int, WheelData> Global::gWhData;
OrderedMap<int, ScoreBoard> Global::gscBoardhData;
OrderedMap<int, ScoreList> Global::gscListData;
OrderedMap<int, EventMaster> Global::gEventMaster;
OrderedMap<int, int> Global::gCollectReward;
OrderedMap<int, GirlDataTb> Global::girlTbData;
OrderedMap<std::string, LocalizeData> Global::localizeData;
std::vector<CycleOption> Global::cycleOpt;
std::vector<EventOption> Global::eventOpt;
std::vector<EventChangeFileInfo> Global::evtChgFileInfoOpt;
std::vector<int> Global::beltList;
std::vector<GiveWayList> Global::giveways;
std::vector<std::string> Global::gInAppData;
OrderedMap<int, ItemFishData> Global::gItemFishData;
OrderedMap<int, EmoticonData> Global::gEmoData;
OrderedMap<int, BadgeData> Global::gBadgeData;
OrderedMap<int, ItemBGData> Global::gBGData;
OrderedMap<int, ItemPropData> Global::gPropData;
OrderedMap<std::string, AchievementData> Global::gAchievList;

engine::GameObject* Global::reelObjFaps = nullptr;
engine::GameObject* Global::hitAction = nullptr;
std::vector<engine::GameObject*> Global::yesiItemObj;

int Global::gLang = 0;
std::int64_t Global::gFreeCoin = 0;
std::int64_t Global::gFreeADCoin = 0;
float Global::pingLobbyTime = 10.0f;
int Global::pingLobbyCount = 0;
std::atomic<float> Global::pingGameTime{3.0f};
std::atomic<int> Global::pingGameCount{0};
std::string Global::gGameVer = "7.0";
std::string Global::gAndroidUrl;
std::string Global::gIOSUrl;
std::string Global::gPushKey;
std::string Global::gLoginKey;
bool Global::openGiveway = false;
Global::BACK_GROUND Global::bggroundType = Global::BACK_GROUND::BG_1;
Global::DAY_NIGHT Global::daynightType = Global::DAY_NIGHT::DN_DAY;
Global::AD_VIEW_TYPE Global::adType = Global::AD_VIEW_TYPE::AD_NORMAL;
bool Global::logout_reloading = false;
bool Global::sameUser_Out = false;
bool Global::giveway_wait = false;
std::string Global::cipherKey;
std::string Global::cipherIV;

// ---- localised texts ----

std::optional<std::string> Global::findLocalize(std::string_view key) {
    const LocalizeData* d = localizeData.find(std::string(key));
    // The pseudo-locale is built from entry 1, the English text, so it must be tested before the
    // plain index below. With no entry 1 the range check then gives nullopt, as index 3 is out of
    // range too.
    if (d && gLang == kPseudoLang && d->localize.size() > 1) return pseudoLocalize(d->localize[1]);
    // The sign test comes first because a negative gLang cast to size_t would turn into a huge
    // index.
    if (!d || gLang < 0 || static_cast<std::size_t>(gLang) >= d->localize.size()) return std::nullopt;
    return d->localize[static_cast<std::size_t>(gLang)];
}

// Works byte by byte on UTF-8: "Play" has 4 letters, so 2 fillers follow and the result is "[Pláý
// ẋŷ]".
std::string Global::pseudoLocalize(std::string_view english) {
    // Position in this string is the index into accented, so both must keep the same length and
    // order.
    static constexpr std::string_view plain = "aeiouycnszAEIOUYCNSZ";
    static constexpr std::array<std::string_view, 20> accented = {
        "á", "é", "í", "ö", "ü", "ý", "ç", "ñ", "š", "ž", "Á", "É", "Í", "Ö", "Ü", "Ý", "Ç", "Ñ", "Š", "Ž"};
    std::string out = "[";
    std::size_t letters = 0;
    for (std::size_t i = 0; i < english.size();) {
        // Placeholders ("{0}", "{0:N0}") and link markup ("[url=...]", "[/url]") pass untouched.
        const char open = english[i];
        if (open == '{' || (open == '[' && (english.substr(i, 5) == "[url=" || english.substr(i, 6) == "[/url]"))) {
            // With no closing mark the opening one falls through and is copied as ordinary text.
            const std::size_t close = english.find(open == '{' ? '}' : ']', i);
            if (close != std::string_view::npos) {
                out.append(english.substr(i, close + 1 - i));
                i = close + 1;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(open);
        // Bytes of multi-byte characters are copied unchanged, which keeps their sequences whole.
        if (c >= 0x80 || c == ' ') {
            out.push_back(open);
        } else {
            const std::size_t at = plain.find(open);
            if (at == std::string_view::npos) out.push_back(open);
            else out.append(accented[at]);
        }
        if ((c & 0xC0) != 0x80 && c != ' ') ++letters;  // code points, not bytes
        ++i;
    }
    // Forty per cent longer: breakable filler words after the text.
    std::size_t extra = (letters * 2 + 4) / 5;
    static constexpr std::array<std::string_view, 5> filler = {"ẋ", "ŷ", "ż", "ẋ", "ŵ"};  // whole letters
    // A space before each run of six fillers lets the text wrap.
    for (std::size_t k = 0; k < extra; ++k) {
        if (k % 6 == 0) out.push_back(' ');
        out.append(filler[k % filler.size()]);
    }
    out.push_back(']');
    return out;
}

std::string Global::localize(std::string_view key) {
    if (auto text = findLocalize(key)) return *text;
    Log::debug("localize: no text for '", key, "' in language ", gLang);
    return std::string(key);
}

// ---- hooks ----

void Global::alramMessage(const std::string& text) {
    if (hooks.alramMessage) {
        hooks.alramMessage(text);
        return;
    }
    Log::info("toast: ", text);
}

void Global::quitApplication() {
    if (hooks.quitApplication) {
        hooks.quitApplication();
        return;
    }
    Log::warn("quitApplication: no quit hook set");
}

void Global::shopOpen() {
    // Five ads or a non-zero chargeTime select ShopPopup; four ads with chargeTime 0 still give
    // FreeChargePopup.
    const bool onlyShop = UserMenuData::adsCount > 4 || UserMenuData::chargeTime != 0;
    const std::string popup = onlyShop ? "ShopPopup" : "FreeChargePopup";
    // Set before showPopup runs, so the popup can already read the type when it opens.
    if (onlyShop && hooks.setShopType) hooks.setShopType(SHOP_OPEN_TYPE::ONLY_SHOP);
    if (hooks.showPopup) {
        hooks.showPopup(popup);
        return;
    }
    Log::info("shopOpen: would show ", popup);
}

void Global::GetUserPicture(const std::string& url, CallBackTex callback) {
    if (hooks.getUserPicture) {
        hooks.getUserPicture(url, std::move(callback));
        return;
    }
    // The callback is not called on this path, so a caller must not wait for it.
    Log::debug("GetUserPicture: no picture loader for ", url);
}

int Global::getKeyboardHeight() {
    if (!hooks.keyboardHeight) return 0;
    // A throwing hook or a negative height counts as no keyboard, so callers always get 0 or more.
    try {
        const int h = hooks.keyboardHeight();
        return h > 0 ? h : 0;
    } catch (...) {
        return 0;
    }
}

// ---- login key ----

std::string Global::getUniqKey(const LocalTime& t) {
    char head[16];
    std::snprintf(head, sizeof head, "%02d%02d%04d", t.day, t.month, t.year);
    // 5 March 2024, 9:07:00.045 gives "05032024" then "9", "7", "0", "45". Without padding,
    // different times can share one text, so it cannot be parsed back.
    return std::string(head) + std::to_string(t.hour) + std::to_string(t.minute) + std::to_string(t.second) +
           std::to_string(t.millisecond);
}

std::string Global::getUniqKey() {
    std::uint8_t random[8];
    // RAND_bytes reports success only with 1; other results leave the buffer unusable.
    if (RAND_bytes(random, sizeof random) != 1) {
        // No entropy source: fall back to a seeded generator rather than no key at all.
        std::random_device rd;
        for (auto& b : random) b = static_cast<std::uint8_t>(rd());
    }
    static const char* hex = "0123456789abcdef";
    std::string suffix;
    for (std::uint8_t b : random) {
        // High half first, so byte 0xa7 becomes "a7" and eight bytes make 16 digits.
        suffix += hex[b >> 4];
        suffix += hex[b & 15];
    }
    return uniqKeyTimeText() + suffix;
}

std::string Global::uniqKeyTimeText() {
    if (hooks.localNow) return getUniqKey(hooks.localNow());
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    // tm counts years from 1900 and months from 0, hence the two offsets.
    return getUniqKey(LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                                static_cast<int>(ms)});
}

// ---- math ----

float Global::lerp(float v1, float v2, float t) { return v2 * t + (1.0f - t) * v1; }

float Global::getAngle(const Vec3& start, const Vec3& end) {
    // The factor is 180/pi; results lie in -180..180, and a vector straight along +y gives 90.
    return std::atan2(end.y - start.y, end.x - start.x) * 57.29578f;
}
