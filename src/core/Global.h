#pragma once
// Process-wide game state shared by every scene: tables, language, login key,
// server-info values, game-link state, machine look, pending ad kind, and the
// shared helpers (little-endian bytes, BZip2, amount formatting, login key,
// e-mail check, Base64, localised texts).
//
// Everything is static and used from the main thread, except pingGameTime and
// pingGameCount, which the game-server receive thread also stores to on a reset
// connection; they are atomics (relaxed is enough: a lost race only delays the
// reconnect by one silence period). Read them as plain numbers (`float t = pingGameTime;`).
//
// Enumerations are nested `enum class`es: Global::WHEEL_STATUS::WHEEL_ING.
// Their values travel in messages and tables; convert with static_cast<int>.

#include <atomic>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/OrderedMap.h"
#include "core/TableRecords.h"

class SocketGameClient;   // net/SocketGameClient.h
class SocketLobbyClient;  // net/SocketLobbyClient.h
namespace engine {
class GameObject;
}

enum class COIN_DROP_TYPE : int { DROP_100 = 0, DROP_500 = 1, DROP_1000 = 2, DROP_10000 = 3 };

class Global {
public:
    Global() = delete;

    // ---- enumerations ----
    enum class YESI_TYPE : int { YT_NONE = 0, YT_YESI = 1 };
    enum class FISHMOVE_TYPE : int { FM_NONE = -1, FM_FORWARD = 0, FM_UP = 1, FM_DOWN = 2, FM_TURN = 3 };
    enum class MEDAL_STATUS : int { MEDAL_L_UP = 0, MEDAL_R_UP = 1 };
    enum class BELT_TYPE : int {
        BELT_X = 0, BELT_SPIN = 1, BELT_DRUG = 2, BELT_10 = 3, BELT_50 = 4, BELT_100 = 5,
        BELT_200 = 6, BELT_300 = 7, BELT_500 = 8, BELT_1000 = 9, BELT_5000 = 10
    };
    // Member names are also the names of the belt objects.
    enum class BELT_INDEX : int { BeltX = 0, BeltSpin = 1, BeltDrug = 2, Belt10 = 3, Belt50 = 4, Belt100 = 5 };
    enum class WHEEL_STATUS : int {
        WHEEL_STOP = -1, WHEEL_BACK = 0, WHEEL_INCREASE = 1, WHEEL_ING = 2, WHEEL_DECREASE = 3,
        WHEEL_OVER = 4, WHEEL_COMPLETE = 5
    };
    enum class SERVER_MESSAGE : int { MESSAGE_LINE_4 = 0 };
    enum class ERROR_TYPE : int { ERROR_NORMAL = 0, ERROR_SAME_CONNECT_USER = 1 };
    enum class BACK_GROUND : int { BG_NOT_USE = 0, BG_1 = 1, BG_2 = 2, BG_3 = 3 };
    enum class DAY_NIGHT : int { DN_NOT_USE = 0, DN_DAY = 1, DN_NIGHT = 2 };
    // PREVIEW_AREA1..PREVIEW_AREA7_1 (6..12) double as the preview creature animation kinds.
    enum class STATE_FLAG : int {
        NOT_USE = 0, HIT_AREA = 1, SCORE_AREA = 2, EVENT_AREA = 3, INSERT_AREA = 4,
        PREVIEW_AREA0 = 5, PREVIEW_AREA1 = 6, PREVIEW_AREA2 = 7, PREVIEW_AREA3 = 8, PREVIEW_AREA4 = 9,
        PREVIEW_AREA5 = 10, PREVIEW_AREA6 = 11, PREVIEW_AREA7_1 = 12, PREVIEW_AREA7_2 = 13,
        PREVIEW_AREA7_3 = 14, BAEDANG_AREA = 15
    };
    enum class EVENT_FLAG : int {
        EF_NOT_USE = 0, EF_SPIN = 1, EF_DRAGON = 2, EF_SUBMARINE = 3, EF_BOMB = 4, EF_EVENT1 = 5,
        EF_EVENT2 = 6, EF_EVENT3 = 7, EF_PREVIEW = 8, EF_SHARK = 9, EF_DOLPHIN = 10
    };
    enum class COLLECT_TYPE : int { NONE = -1, CLOVER = 0, SPACE = 1, HEART = 2, DIA = 3 };
    enum class RICH_FLAG : int { RF_NOT_USE = 0, RF_OK = 1, RF_FAULT = 2 };
    enum class RICH_STATUS : int {
        RICH_NORMAL = -1, RICH_STOP = 0, RICH_ALPHA_INCREASE = 1, RICH_ING = 2, RICH_DECREASE = 3,
        RICH_OVER_FIT = 4, RICH_UNDER_FIT = 5, RICH_COMPLETE = 6, RICH_OVER_DELAY = 7, RICH_ALPHA_DECREASE = 8
    };
    enum class RICH_STOP_TYPE : int { RICH_NORMAL = -1, RICH_FIT = 0, RICH_OVER = 1, RICH_UNDER = 2 };
    enum class REEL_IMAGE : int {
        OTHER = -1, CHERRY = 0, MANGO = 1, ORANGE = 2, BELL = 3, TARGET = 4, STAR = 5, SEVEN = 6,
        BAR_1 = 7, BAR_2 = 8, BAR_3 = 9, JOKER = 10, BAR_ANY = 11, JBAR_1 = 12, JBAR_2 = 13, JBAR_3 = 14
    };
    enum class SHOP_OPEN_TYPE : int { NORMAL = 0, ONLY_SHOP = 1 };
    enum class AD_VIEW_TYPE : int { AD_NORMAL = 0, AD_FREE_CHARGE = 1, AD_SEND_COIN = 2, AD_FREE_SPIN = 3 };

    // ---- small value types used by the helpers ----
    struct Vec3 {
        float x = 0, y = 0, z = 0;
    };
    // Broken-down local time for getUniqKey (month 1..12, millisecond 0..999).
    struct LocalTime {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    };
    // Picture bytes (PNG/JPEG as downloaded; the default picture's bytes on failure).
    using CallBackTex = std::function<void(const std::vector<std::uint8_t>& imageBytes)>;

    // Entry points into subsystems above core, set once at start-up by the
    // lobby/app/web code. Every hook may be left empty: the operation then only
    // writes a log line (or, for readResource/localNow, uses the built-in default).
    struct Hooks {
        std::function<void(const std::string& popupName)> showPopup;        // PopupManager.showPopup
        std::function<void(SHOP_OPEN_TYPE)> setShopType;                    // ShopPopup.shopType
        std::function<void(const std::string& text)> alramMessage;          // "AlramNotice" + its queue
        std::function<void()> quitApplication;
        std::function<void(const std::string& url, CallBackTex)> getUserPicture;
        std::function<int()> keyboardHeight;
        // Packaged resource text by path ("key", "Table/BeltList"); nullopt when missing.
        // Default: <resourceRoot>/<path>.txt.
        std::function<std::optional<std::string>(std::string_view path)> readResource;
        // Current local time for getUniqKey; default: the system clock in local time.
        std::function<LocalTime()> localNow;
    };
    static Hooks hooks;
    // Folder read by the default readResource hook (default "<content>/resources").
    static std::string resourceRoot;

    // ---- state (declaration order of the shared state) ----
    static float fishSpeed[9];
    static constexpr int NET_RECVBUFFERSIZE = 4096;
    static constexpr int IMAGE_PER_WHEEL = 24;
    static constexpr int REEL_ROW = 3;
    static constexpr int REEL_COL = 4;
    static SocketLobbyClient g_lobbyScoketManager;  // defined by net
    static SocketGameClient g_gameScoketManager;    // defined by net

    static OrderedMap<int, WheelImgData> gWhIgData;
    static OrderedMap<int, WheelData> gWhData;
    static OrderedMap<int, ScoreBoard> gscBoardhData;
    static OrderedMap<int, ScoreList> gscListData;
    static OrderedMap<int, EventMaster> gEventMaster;
    static OrderedMap<int, int> gCollectReward;
    static OrderedMap<int, GirlDataTb> girlTbData;
    static OrderedMap<std::string, LocalizeData> localizeData;
    static std::vector<CycleOption> cycleOpt;
    static std::vector<EventOption> eventOpt;
    static std::vector<EventChangeFileInfo> evtChgFileInfoOpt;
    static std::vector<int> beltList;
    static std::vector<GiveWayList> giveways;
    static std::vector<std::string> gInAppData;
    static OrderedMap<int, ItemFishData> gItemFishData;
    static OrderedMap<int, EmoticonData> gEmoData;
    static OrderedMap<int, BadgeData> gBadgeData;
    static OrderedMap<int, ItemBGData> gBGData;
    static OrderedMap<int, ItemPropData> gPropData;
    static OrderedMap<std::string, AchievementData> gAchievList;

    // Engine templates loaded by the lobby; non-owning (the asset loader owns them).
    static engine::GameObject* reelObjFaps;
    static engine::GameObject* hitAction;
    static std::vector<engine::GameObject*> yesiItemObj;

    static int gLang;
    // The pseudo-locale (`--lang xx`): the English texts made longer, bracketed and
    // accented, so a text that is clipped or not localised shows at once.
    static constexpr int kPseudoLang = 3;
    static std::string pseudoLocalize(std::string_view english);
    static std::int64_t gFreeCoin;
    static std::int64_t gFreeADCoin;
    static float pingLobbyTime;
    static int pingLobbyCount;
    static std::atomic<float> pingGameTime;
    static std::atomic<int> pingGameCount;
    static std::string gGameVer;
    static std::string gAndroidUrl;
    static std::string gIOSUrl;
    static std::string gPushKey;
    static std::string gLoginKey;
    static bool openGiveway;
    static BACK_GROUND bggroundType;
    static DAY_NIGHT daynightType;
    static AD_VIEW_TYPE adType;
    static bool logout_reloading;
    static bool sameUser_Out;
    static bool giveway_wait;

    // Envelope cipher key (32 bytes) and vector (16 bytes) from the "key" resource.
    static std::string cipherKey;
    static std::string cipherIV;

    // ---- little-endian byte writers; throw std::out_of_range past the buffer ----
    static void IntToByte(std::span<std::uint8_t> buffer, std::size_t offset, std::int32_t value);
    static void Int64ToByte(std::span<std::uint8_t> buffer, std::size_t offset, std::int64_t value);
    static void ShortToByte(std::span<std::uint8_t> buffer, std::size_t offset, std::int32_t value);
    static void FloatToByte(std::span<std::uint8_t> buffer, std::size_t offset, float value);
    // ---- matching readers; throw std::out_of_range past the buffer ----
    static std::int32_t ByteToInt(std::span<const std::uint8_t> buffer, std::size_t offset);
    static std::int64_t ByteToInt64(std::span<const std::uint8_t> buffer, std::size_t offset);
    static std::int16_t ByteToShort(std::span<const std::uint8_t> buffer, std::size_t offset);
    static float ByteToFloat(std::span<const std::uint8_t> buffer, std::size_t offset);

    // ---- BZip2 (block size 3); both throw BZip2Error (core/BZip2Error.h) ----
    static constexpr std::size_t kMaxDecompressed = 1u << 20;
    static std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data);
    // Decompresses the one stream at the start of data; bytes after its end are
    // ignored. Output above maxOutput bytes throws instead of growing further.
    static std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> data,
                                                std::size_t maxOutput = kMaxDecompressed);

    // ---- texts and numbers ----
    // Whole number with thousands separators: 1234567 -> "1,234,567", -1234 -> "-1,234".
    static std::string formatN0(std::int64_t value);
    // Two decimals with thousands separators: 1234.5 -> "1,234.50" (rounded half away from zero).
    static std::string formatN2(double value);
    // One argument of formatText: a text, or a whole number (which "{n:N0}" groups).
    struct FormatArg {
        FormatArg(std::string_view t) : text(t) {}
        FormatArg(const char* t) : text(t ? t : "") {}
        FormatArg(const std::string& t) : text(t) {}
        template <std::integral I>
        FormatArg(I v) : text(std::to_string(v)), number(static_cast<std::int64_t>(v)), isNumber(true) {}
        std::string text;
        std::int64_t number = 0;
        bool isNumber = false;
    };
    // Fills "{0}", "{1}", ... of a localised pattern; "{n:N0}" groups a number's
    // thousands; "{{" and "}}" are literal braces. A placeholder without an
    // argument stays as written, so a short argument list never fails.
    static std::string formatText(std::string_view pattern, std::initializer_list<FormatArg> args);
    // Short amount form of coin labels: 999 -> "999", 1234 -> "1.23K", 2500000 -> "2.50M".
    static std::string ConvertDisplayNumber(std::int64_t n);
    // Time text of the login key: ddMMyyyy then hour, minute, second and
    // millisecond without leading zeros (12 to 17 characters).
    static std::string getUniqKey(const LocalTime& t);
    // A fresh login key: the time text of now followed by 16 random hex digits.
    // The servers accept requests only with the current key, so it must not be
    // guessable from the sign-in time alone (28 to 33 characters in all).
    static std::string getUniqKey();
    static bool IsValidEmail(std::string_view text);
    static std::string Base64Encode(std::string_view text);
    // nullopt when text is not valid Base64.
    static std::optional<std::string> Base64Decode(std::string_view text);
    static float lerp(float v1, float v2, float t);
    // Degrees of the 2D vector start -> end (z ignored).
    static float getAngle(const Vec3& start, const Vec3& end);

    // Localised text of key in language gLang. A key missing from the table, or
    // with no text for gLang, gives the key itself so the gap is visible on screen.
    static std::string localize(std::string_view key);
    // The same lookup without the fallback.
    static std::optional<std::string> findLocalize(std::string_view key);

    // ---- entry points into the popups, web and app (through hooks) ----
    static void alramMessage(const std::string& text);
    static void quitApplication();
    // ONLY_SHOP "ShopPopup" when free charges are exhausted or waiting, else "FreeChargePopup".
    static void shopOpen();
    static void GetUserPicture(const std::string& url, CallBackTex callback);
    static int getKeyboardHeight();

    // ---- packaged tables ----
    // "Table/BeltList" -> beltList; "key" -> cipherKey / cipherIV. False when the
    // resource is missing or malformed (containers then keep what they had).
    static bool loadBeltTable();
    static bool loadKeyTable();

private:
    static std::string uniqKeyTimeText();
};
