#pragma once
// The web request channel: endpoint names, the POST/GET routines with the standard answer
// handling, picture upload and download, and named remote assets.
//
// All statics; main thread only. Set up once at start-up with attach() (the engine's HTTP
// client, the asset catalogue and the packaged resources) and, by the popups, showErrorBox.
//
// The standard call, as every feature uses it:
//   startRoutine(WebManager::call(WebManager::WEB_API_GET_RANK, {{"uniqid", id}, {"loginkey", key}},
//       [this](const std::string& code, const nlohmann::json& answer) { ... }, WebManager::TREAT_SAME_USER));
// The table is written as JSON, enciphered (Des) and POSTed as the single form field "json"
// to APIURL + endpoint. The answer is deciphered and parsed; the handler gets its "code" and
// the whole object. A routine ends with its owner object: a request whose owner is hidden or
// destroyed is dropped, and neither the handler nor any box runs.

#include "core/Global.h"
#include "web/WebEvent.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class Routine;
class HttpClient;
class AssetCatalogue;
class Resources;
struct Image;
struct TemplateBuild;
} // namespace engine

// Fields of a URL-encoded or multipart form, in order.
struct WebForm {
    std::vector<std::pair<std::string, std::string>> fields;
    void addField(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
    bool empty() const { return fields.empty(); }
};

// A finished remote-asset load: `result` holds the asset.
template <class T>
struct AssetLoad {
    std::string name;
    std::optional<T> result;
    bool succeeded() const { return result.has_value(); }
};

class WebManager {
public:
    using CallbackPost = std::function<void(const std::string& result)>;
    using CallbackGet = std::function<void(const std::string& result)>;
    using OnFinishUpload = std::function<void()>;
    // Standard-call handler: the answer's non-empty "code" and the whole answer object.
    using AnswerHandler = std::function<void(const std::string& code, const nlohmann::json& answer)>;
    // Shows the message box `localizeKey` with one OK button that runs `onOk`.
    using ErrorBox = std::function<void(const std::string& localizeKey, std::function<void()> onOk)>;

    static constexpr bool TREAT_SAME_USER = true;   // "ES" -> "SAME_USER" box, OK quits
    static constexpr bool IGNORE_SAME_USER = false; // "ES" goes to the handler like any code

    // ---- addresses ----
    static std::string APIURL;   // base of every endpoint; ends with '/'; empty until server info
    static std::string IMGURL;   // base of profile-picture URLs
    // The bootstrap address (the one complete URL); a setting. setServerInfoHost builds it
    // from a host as "http://<host>:9090/Brinewick/GetServerInfo.php"; false (unchanged) for
    // a host that is not a plain host name or address.
    static std::string WEB_API_GET_SERVERINFO;
    static bool setServerInfoHost(std::string_view host);

    // ---- endpoint file names (appended to APIURL) ----
    static constexpr const char* WEB_API_LOGIN_IN = "Login.php";
    static constexpr const char* WEB_API_GET_USERINFO = "GetUserInfo.php";
    static constexpr const char* WEB_API_BUY_GOOGLE_LOGIN = "GoogleLogin_New.php";
    static constexpr const char* WEB_API_MEMBER_JOIN = "Join.php";
    static constexpr const char* WEB_API_SET_USERNICK = "SetUserNick.php";
    static constexpr const char* WEB_API_FIND_PASSWORD = "FindPass.php";
    static constexpr const char* WEB_API_CHANGE_PASSWORD = "ChangePass.php";
    static constexpr const char* WEB_API_SET_ACHIEV_LIST = "SetAchievList.php";
    static constexpr const char* WEB_API_GET_SMS_GIFT_CNT = "GetSmsGiftCnt.php";
    static constexpr const char* WEB_API_GET_ITEM_USE_INFO = "GetItemUseInfo.php";
    static constexpr const char* WEB_API_DAILY_EVENT = "GetDailyReward.php";
    static constexpr const char* WEB_API_FREEADSCHARGE = "FreeAdCharge.php";
    static constexpr const char* WEB_API_AD_FREE_DAILYSPIN = "ADFreeDailySpin.php";
    static constexpr const char* WEB_API_GIFTTOCREDIT = "GiftToCredit.php";
    static constexpr const char* WEB_API_UPLOAD_IMAGE = "Upload.php";
    static constexpr const char* WEB_API_GET_MY_FRIEND = "GetMyFriend.php";
    static constexpr const char* WEB_API_GET_WAIT_MY_FRIEND = "GetWaitMyFriend.php";
    static constexpr const char* WEB_API_DEL_MY_FRIEND = "MyFriendDel.php";
    static constexpr const char* WEB_API_FIND_FRIEND = "FindFriend.php";
    static constexpr const char* WEB_API_REQUEST_FRIEND = "RequestFriend.php";
    static constexpr const char* WEB_API_ADD_FRIEND = "AddFriend.php";
    static constexpr const char* WEB_API_FRIEND_REQUEST_CANCEL = "CancelFriend.php";
    static constexpr const char* WEB_API_GET_SMS_LIST = "GetSMSList.php";
    static constexpr const char* WEB_API_GET_SMS_DATA = "GetSMSData.php";
    static constexpr const char* WEB_API_GET_SMS_REMOVE = "GetSMSDel.php";
    static constexpr const char* WEB_API_SEND_SMS = "SendSMS.php";
    static constexpr const char* WEB_API_GET_GIFT_LIST = "GetGiftList.php";
    static constexpr const char* WEB_API_GET_GIFT = "GetSmsGift.php";
    static constexpr const char* WEB_API_GET_OTHERUSER_COIN = "GetOtherUserCoin.php";
    static constexpr const char* WEB_API_SEND_TO_COIN = "SendToCoin.php";
    static constexpr const char* WEB_API_GET_RANK = "GetRank.php";
    static constexpr const char* WEB_API_USER_OTHER = "GetUserOther.php";
    static constexpr const char* WEB_API_BUY_SHOP_FISH = "BuyShopFish.php";
    static constexpr const char* WEB_API_BUY_SHOP_BG = "BuyShopBG.php";
    static constexpr const char* WEB_API_BUY_SHOP_PROP = "BuyShopProp.php";
    static constexpr const char* WEB_API_BUY_BADGE = "BuyBadge.php";
    static constexpr const char* WEB_API_GET_USER_FISH = "GetUserFish.php";
    static constexpr const char* WEB_API_USE_FISH = "UseFish.php";
    static constexpr const char* WEB_API_SELL_FISH = "SellFish.php";
    static constexpr const char* WEB_API_GET_USER_BG = "GetUserBG.php";
    static constexpr const char* WEB_API_USE_BG = "UseBG.php";
    static constexpr const char* WEB_API_SELL_BG = "SellBG.php";
    static constexpr const char* WEB_API_GET_USER_PROP = "GetUserProp.php";
    static constexpr const char* WEB_API_USE_PROP = "UseProp.php";
    static constexpr const char* WEB_API_SELL_PROP = "SellProp.php";
    static constexpr const char* WEB_API_GET_USER_BADGE = "GetUserBadge.php";
    static constexpr const char* WEB_API_EQUIP_BADGE = "EquipBadge.php";
    static constexpr const char* WEB_API_SELL_BADGE = "SellBadge.php";
    static constexpr const char* WEB_API_GET_COLLECTION = "GetUserCollect.php";
    static constexpr const char* WEB_API_COLLECTION_REWARD = "CollectReward.php";
    static constexpr const char* WEB_API_MOVE_PROP = "MoveProp.php";
    static constexpr const char* WEB_API_GET_DAILYSPIN_EVENT = "GetDailySpinReward.php";
    static constexpr const char* WEB_API_GET_ACHIEV_LIST = "GetAchievList.php";
    static constexpr const char* WEB_API_ACHIEV_REWARD = "AchievReward.php";
    static constexpr const char* WEB_API_FREECHARGE = "FreeCharge.php";
    static constexpr const char* WEB_API_ANDROID_INAPP = "AndroidInApp.php";
    static constexpr const char* WEB_API_PRIZES_APPLY = "PrizesApply.php";
    static constexpr const char* WEB_API_FB_LOGIN = "FacebookLogin.php";
    static constexpr const char* WEB_API_FB_AUTO_LOGIN = "FacebookAutoLogin.php";
    static constexpr const char* WEB_API_AMAZON_INAPP = "AmazonInApp.php";
    static constexpr const char* WEB_API_FB_INVITE_FRIEND = "FacebookInvite.php";
    static constexpr const char* WEB_API_GET_USER_ETC = "GetUserEtc.php";
    static constexpr const char* WEB_API_FACEBOOK_RANDOMBOX = "FacebookRandomBox.php";
    static constexpr const char* WEB_API_GET_CHAT = "GetChat.php";
    static constexpr const char* WEB_API_SAVE_PUSHTOKEN = "PushToken.php";
    static constexpr const char* WEB_API_GET_GIVEWAY_LIST = "GetGivewayList.php";
    // Every endpoint field above as (field name, file name), in declaration order.
    static const std::vector<std::pair<const char*, const char*>>& endpointTable();

    // ---- set-up ----
    // Non-owning; the objects must outlive every request. Also routes Global's packaged
    // reads ("key", "Table/BeltList") through `resources` and Global::GetUserPicture here.
    static void attach(engine::HttpClient* http, engine::AssetCatalogue* catalogue, const engine::Resources* resources);
    // Forgets the links (requests in flight keep running in their client).
    static void detach();
    static engine::HttpClient* http();
    static engine::AssetCatalogue* catalogue();
    static const engine::Resources* resources();
    // Set by the popups at start-up; default: a log line (and OK is never pressed).
    static ErrorBox showErrorBox;

    // ---- events ----
    static WebEvent onFinishUploadImg;

    // ---- routines (start them on the calling scene object) ----
    // POST `webForm` to APIURL + url; `callback` gets the body of a successful answer
    // (status below 400). Failure: the "SERVER_DISCONNECT" box, OK quits; no callback.
    static engine::Routine webEnumerator(std::string url, WebForm webForm, CallbackPost callback);
    // GET APIURL + url; otherwise the same.
    static engine::Routine webEnumerator(std::string url, CallbackGet callback);
    // Uploads `img` (JPEG quality 75) as the signed-in user's profile picture; raises
    // onFinishUploadImg when the transfer ends, then shows the failure box if it failed.
    static engine::Routine updateLoadImg(engine::Image img);
    // GET of the complete URL `fileName`; `callback` gets the picture bytes, or the default
    // picture "Texture/Menu/base" on any failure (silently). Global::GetUserPicture does
    // the same without an owner; prefer this routine when the caller may go away first.
    static engine::Routine GetUserPicture(std::string fileName, Global::CallBackTex callback);

    // The standard call: table -> JSON -> Des -> form "json" -> POST -> standard answer.
    static engine::Routine call(std::string endpoint, nlohmann::json table, AnswerHandler handler, bool treatSameUser);

    // ---- the standard answer, for handlers of webEnumerator ----
    // The form of a table: {"json": Des.Encrypt(JSON text)}; empty when the cipher is not set up.
    static WebForm makeForm(const nlohmann::json& table);
    // Deciphered and parsed answer object; nullopt for anything that is not one.
    static std::optional<nlohmann::json> decodeAnswer(std::string_view body);
    // Decodes `body` and dispatches it: not an object -> dropped silently; "code" absent or
    // empty -> ignored; "ES" with treatSameUser -> "SAME_USER" box whose OK quits; any other
    // code -> handler(code, answer).
    static void handleAnswer(std::string_view body, const AnswerHandler& handler, bool treatSameUser);
    // The transport-failure box: "SERVER_DISCONNECT", OK quits.
    static void showDisconnect();

    // ---- remote assets ----
    // T is std::string (a text asset), engine::Image (a picture) or engine::TemplateBuild
    // (an object template). `act` runs on the main thread with the finished load, only when
    // it succeeded; a failed load is logged, `act` is not called and `failed` (when given)
    // runs instead, so a caller that waits for the load always gets an end.
    // `owner` (e.g. gameObject().lifetime()) drops the completion once it has expired.
    template <class T>
    static void loadAdressAsyncFile(std::string name, std::function<void(AssetLoad<T>&)> act,
                                    std::weak_ptr<const void> owner = {}, std::function<void()> failed = {});
    // Awaitable form: completes with true after `act` has run; fails (ending the awaiting
    // routine) when the load or `act` fails. The load belongs to the awaiting routine.
    template <class T>
    static engine::Routine loadAdressFile(std::string name, std::function<void(AssetLoad<T>&)> act);
};
