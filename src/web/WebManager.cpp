/*
 * Sends web requests and loads remote assets as routines, using the client, catalogue and
 * resources that attach() stores in file-level pointers. A standard call goes from call() through
 * makeForm(), which enciphers the table, to webEnumerator() and transfer(), which suspend until
 * the HTTP answer is there. The body then passes through handleAnswer() and decodeAnswer() to the
 * feature's handler. Transport failures end in showDisconnect() instead, so a handler sees only
 * deciphered answers. Picture downloads use no cipher and fall back to a packaged default.
 * attach() must have run and APIURL must be set before the first endpoint request.
 */
#include "web/WebManager.h"

#include "core/Log.h"
#include "core/UserMenuData.h"
#include "engine/assets/AssetCatalogue.h"
#include "engine/assets/Image.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/http/HttpClient.h"
#include "engine/time/Routine.h"
#include "web/Des.h"

#include <nlohmann/json.hpp>

using engine::HttpRequest;
using engine::HttpResponse;

std::string WebManager::APIURL;
std::string WebManager::IMGURL;
std::string WebManager::WEB_API_GET_SERVERINFO = "http://127.0.0.1:9090/Brinewick/GetServerInfo.php";
WebManager::ErrorBox WebManager::showErrorBox;
WebEvent WebManager::onFinishUploadImg;

namespace {

// All three are null before attach() and after detach(), so each use tests its pointer first and
// takes a failure path.
engine::HttpClient* g_http = nullptr;
engine::AssetCatalogue* g_catalogue = nullptr;
const engine::Resources* g_resources = nullptr;

const char* const kDefaultPicture = "Texture/Menu/base";

// The result is empty when the packaged picture cannot be read, so picture callbacks must cope
// with zero bytes.
std::vector<std::uint8_t> defaultPicture() {
    if (g_resources)
        if (auto bytes = g_resources->loadBytes(kDefaultPicture)) return {bytes->begin(), bytes->end()};
    Log::warn("web: default picture ", kDefaultPicture, " missing");
    return {};
}

// A picture answer is used only when it really decodes; anything else gets the default.
void deliverPicture(const HttpResponse& res, const Global::CallBackTex& callback) {
    if (!callback) return;
    if (res.ok() && engine::Image::decode(res.body)) {
        // The callback gets the encoded bytes as received; the decoded image above serves only as
        // a test.
        callback(std::vector<std::uint8_t>(res.body.begin(), res.body.end()));
    } else {
        callback(defaultPicture());
    }
}

// Plain ASCII ranges, independent of the locale. A slash, colon, @ or space fails, which keeps a
// host from bringing its own path, port or user part into the URL.
bool isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

} // namespace

// The address is assigned only after all characters have passed, so a refused host changes
// nothing. Colons are accepted only inside square brackets, the URL form of an IPv6 address:
// "[a:b]" passes with the body "a:b", while "game:80" fails at its colon. "[]" is too short to
// count as bracketed and fails at its first character.
bool WebManager::setServerInfoHost(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    std::string_view body = bracketed ? host.substr(1, host.size() - 2) : host;
    for (char c : body)
        if (!isHostChar(c) && !(bracketed && (c == ':' || (c >= 'a' && c <= 'f')))) return false;
    WEB_API_GET_SERVERINFO = "http://" + std::string(host) + ":9090/Brinewick/GetServerInfo.php";
    return true;
}

// The macro pairs a field's name with its value, for example "WEB_API_GET_RANK" with
// "GetRank.php". The list is kept by hand, so an endpoint added to the header needs an entry here
// as well. The table is built once, on the first call.
const std::vector<std::pair<const char*, const char*>>& WebManager::endpointTable() {
#define BW_ENDPOINT(field) {#field, field}
    static const std::vector<std::pair<const char*, const char*>> table = {
        BW_ENDPOINT(WEB_API_LOGIN_IN), BW_ENDPOINT(WEB_API_GET_USERINFO), BW_ENDPOINT(WEB_API_BUY_GOOGLE_LOGIN),
        BW_ENDPOINT(WEB_API_MEMBER_JOIN), BW_ENDPOINT(WEB_API_SET_USERNICK), BW_ENDPOINT(WEB_API_FIND_PASSWORD),
        BW_ENDPOINT(WEB_API_CHANGE_PASSWORD), BW_ENDPOINT(WEB_API_SET_ACHIEV_LIST), BW_ENDPOINT(WEB_API_GET_SMS_GIFT_CNT),
        BW_ENDPOINT(WEB_API_GET_ITEM_USE_INFO), BW_ENDPOINT(WEB_API_DAILY_EVENT), BW_ENDPOINT(WEB_API_FREEADSCHARGE),
        BW_ENDPOINT(WEB_API_AD_FREE_DAILYSPIN), BW_ENDPOINT(WEB_API_GIFTTOCREDIT), BW_ENDPOINT(WEB_API_UPLOAD_IMAGE),
        BW_ENDPOINT(WEB_API_GET_MY_FRIEND), BW_ENDPOINT(WEB_API_GET_WAIT_MY_FRIEND), BW_ENDPOINT(WEB_API_DEL_MY_FRIEND),
        BW_ENDPOINT(WEB_API_FIND_FRIEND), BW_ENDPOINT(WEB_API_REQUEST_FRIEND), BW_ENDPOINT(WEB_API_ADD_FRIEND),
        BW_ENDPOINT(WEB_API_FRIEND_REQUEST_CANCEL), BW_ENDPOINT(WEB_API_GET_SMS_LIST), BW_ENDPOINT(WEB_API_GET_SMS_DATA),
        BW_ENDPOINT(WEB_API_GET_SMS_REMOVE), BW_ENDPOINT(WEB_API_SEND_SMS), BW_ENDPOINT(WEB_API_GET_GIFT_LIST),
        BW_ENDPOINT(WEB_API_GET_GIFT), BW_ENDPOINT(WEB_API_GET_OTHERUSER_COIN), BW_ENDPOINT(WEB_API_SEND_TO_COIN),
        BW_ENDPOINT(WEB_API_GET_RANK), BW_ENDPOINT(WEB_API_USER_OTHER), BW_ENDPOINT(WEB_API_BUY_SHOP_FISH),
        BW_ENDPOINT(WEB_API_BUY_SHOP_BG), BW_ENDPOINT(WEB_API_BUY_SHOP_PROP), BW_ENDPOINT(WEB_API_BUY_BADGE),
        BW_ENDPOINT(WEB_API_GET_USER_FISH), BW_ENDPOINT(WEB_API_USE_FISH), BW_ENDPOINT(WEB_API_SELL_FISH),
        BW_ENDPOINT(WEB_API_GET_USER_BG), BW_ENDPOINT(WEB_API_USE_BG), BW_ENDPOINT(WEB_API_SELL_BG),
        BW_ENDPOINT(WEB_API_GET_USER_PROP), BW_ENDPOINT(WEB_API_USE_PROP), BW_ENDPOINT(WEB_API_SELL_PROP),
        BW_ENDPOINT(WEB_API_GET_USER_BADGE), BW_ENDPOINT(WEB_API_EQUIP_BADGE), BW_ENDPOINT(WEB_API_SELL_BADGE),
        BW_ENDPOINT(WEB_API_GET_COLLECTION), BW_ENDPOINT(WEB_API_COLLECTION_REWARD), BW_ENDPOINT(WEB_API_MOVE_PROP),
        BW_ENDPOINT(WEB_API_GET_DAILYSPIN_EVENT), BW_ENDPOINT(WEB_API_GET_ACHIEV_LIST), BW_ENDPOINT(WEB_API_ACHIEV_REWARD),
        BW_ENDPOINT(WEB_API_FREECHARGE), BW_ENDPOINT(WEB_API_ANDROID_INAPP), BW_ENDPOINT(WEB_API_PRIZES_APPLY),
        BW_ENDPOINT(WEB_API_FB_LOGIN), BW_ENDPOINT(WEB_API_FB_AUTO_LOGIN), BW_ENDPOINT(WEB_API_AMAZON_INAPP),
        BW_ENDPOINT(WEB_API_FB_INVITE_FRIEND), BW_ENDPOINT(WEB_API_GET_USER_ETC), BW_ENDPOINT(WEB_API_FACEBOOK_RANDOMBOX),
        BW_ENDPOINT(WEB_API_GET_CHAT), BW_ENDPOINT(WEB_API_SAVE_PUSHTOKEN), BW_ENDPOINT(WEB_API_GET_GIVEWAY_LIST),
    };
#undef BW_ENDPOINT
    return table;
}

// ---- set-up ----

void WebManager::attach(engine::HttpClient* http, engine::AssetCatalogue* catalogue, const engine::Resources* resources) {
    g_http = http;
    g_catalogue = catalogue;
    g_resources = resources;
    // The lambda keeps the bare pointer, so the resources must live until detach() clears the
    // hook. With null resources an earlier hook stays in place.
    if (resources)
        Global::hooks.readResource = [resources](std::string_view path) { return resources->loadText(path); };
    // No routine owns this request. The handle is detached at once, so the answer still arrives
    // after the requester has gone, and the callback must not rely on an object that may be dead
    // by then.
    Global::hooks.getUserPicture = [](const std::string& url, Global::CallBackTex callback) {
        // Without a client the callback runs inside this call, before it returns. The void() gives
        // both branches of the conditional the same type.
        if (!g_http) return callback ? callback(defaultPicture()) : void();
        g_http->send(HttpRequest::get(url), [callback](const HttpResponse& res) { deliverPicture(res, callback); })
            .detach();
    };
}

// The hooks are cleared together with the pointers, because readResource holds its own copy of the
// resources pointer and would otherwise go on using it.
void WebManager::detach() {
    g_http = nullptr;
    g_catalogue = nullptr;
    g_resources = nullptr;
    Global::hooks.readResource = nullptr;
    Global::hooks.getUserPicture = nullptr;
}

engine::HttpClient* WebManager::http() { return g_http; }
engine::AssetCatalogue* WebManager::catalogue() { return g_catalogue; }
const engine::Resources* WebManager::resources() { return g_resources; }

// Returns at once without waiting for OK, so callers must end their own work after it.
void WebManager::showDisconnect() {
    if (showErrorBox) {
        showErrorBox("SERVER_DISCONNECT", [] { Global::quitApplication(); });
    } else {
        Log::error("web: SERVER_DISCONNECT (no message box installed)");
    }
}

// ---- routines ----

namespace {

// Sends `request` and waits for its end. The handle lives in the routine's frame, so a
// routine that ends early (its owner hidden or destroyed) takes the request with it.
engine::Routine transfer(HttpRequest request, HttpResponse& out) {
    // A missing client becomes a response with an error text, so callers take their usual failure
    // path and need no separate check.
    if (!g_http) {
        Log::error("web: no HTTP client attached");
        out = HttpResponse{};
        out.error = "no HTTP client";
        co_return;
    }
    // The callback completes its own copy of `answer`, and that wakes the co_await below, so the
    // copies share one state. `out` refers to a local of the awaiting routine, which stays alive
    // because that routine is suspended until this one ends.
    engine::Completion<HttpResponse> answer;
    // `handle` is not read again but must remain a named local, since its lifetime is what ties
    // the request to this frame.
    engine::HttpHandle handle = g_http->send(std::move(request), [answer](const HttpResponse& r) mutable { answer.complete(r); });
    out = co_await answer;
}

} // namespace

// The parameters are taken by value so that the coroutine frame owns them; references could dangle
// once the routine has suspended.
engine::Routine WebManager::webEnumerator(std::string url, WebForm webForm, CallbackPost callback) {
    HttpResponse res;
    co_await transfer(HttpRequest::postForm(APIURL + url, webForm.fields), res);
    if (!res.ok()) {
        Log::warn("web: POST ", url, " failed (", res.error, " status ", res.status, ")");
        showDisconnect();
        co_return;
    }
    if (callback) callback(res.body);
}

engine::Routine WebManager::webEnumerator(std::string url, CallbackGet callback) {
    HttpResponse res;
    co_await transfer(HttpRequest::get(APIURL + url), res);
    if (!res.ok()) {
        Log::warn("web: GET ", url, " failed (", res.error, " status ", res.status, ")");
        showDisconnect();
        co_return;
    }
    if (callback) callback(res.body);
}

// Encodes, enciphers, sends, raises the event, then reports a failure, in that order. Each way
// through to the end raises onFinishUploadImg once.
engine::Routine WebManager::updateLoadImg(engine::Image img) {
    std::vector<std::uint8_t> jpeg = img.encodeJpeg(75);
    if (jpeg.empty()) {
        // Nothing was sent, so the server is not at fault: no box, but the waiting popup is released.
        Log::error("web: profile picture could not be encoded as JPEG");
        onFinishUploadImg.invoke();
        co_return;
    }
    // The id travels as text and also names the file: 42 gives "uniqid":"42" and "42.jpg".
    std::string id = std::to_string(UserMenuData::uniqId);
    std::string envelope = Des::Encrypt(nlohmann::json{{"uniqid", id}, {"loginkey", Global::gLoginKey}}.dump());
    HttpResponse res;
    // A failed encipher skips the transfer but does not return, so the code below still raises the
    // event and shows the box.
    if (envelope.empty()) {
        res.error = "cipher not set up";
    } else {
        std::vector<engine::MultipartPart> parts;
        parts.push_back({"image", std::string(jpeg.begin(), jpeg.end()), id + ".jpg", "image/jpg"});
        parts.push_back({"json", envelope, "", ""});
        co_await transfer(HttpRequest::postMultipart(APIURL + WEB_API_UPLOAD_IMAGE, std::move(parts)), res);
    }
    // Raised before the result is examined, so a waiting popup is released on success and failure
    // alike. A new early return above this line would need its own invoke().
    onFinishUploadImg.invoke();
    if (!res.ok()) {
        Log::warn("web: picture upload failed (", res.error, " status ", res.status, ")");
        showDisconnect();
    }
}

engine::Routine WebManager::GetUserPicture(std::string fileName, Global::CallBackTex callback) {
    HttpResponse res;
    // If the routine is ended while suspended here, the callback does not run at all, unlike with
    // the hook set in attach().
    co_await transfer(HttpRequest::get(fileName), res);
    deliverPicture(res, callback);
}

engine::Routine WebManager::call(std::string endpoint, nlohmann::json table, AnswerHandler handler, bool treatSameUser) {
    WebForm form = makeForm(table);
    if (form.empty()) {
        // Without the cipher no request can be understood by the server: same end as a lost link.
        Log::error("web: cannot encipher the request for ", endpoint);
        showDisconnect();
        co_return;
    }
    // The callback is a named local, not a temporary of the co_await expression: this
    // compiler destroys such temporaries twice when the frame is freed while suspended there
    // (a request whose owner is hidden by the answer's own handler).
    CallbackPost onBody = [handler = std::move(handler), treatSameUser](const std::string& body) {
        handleAnswer(body, handler, treatSameUser);
    };
    // webEnumerator() runs onBody itself and shows the box on a transport failure, so nothing
    // remains to be done after the wait.
    co_await webEnumerator(std::move(endpoint), std::move(form), std::move(onBody));
}

// ---- the standard answer ----

WebForm WebManager::makeForm(const nlohmann::json& table) {
    // dump() throws on strings that are not valid UTF-8, so the texts in `table` must be UTF-8.
    // When enciphering fails no field is added, and form.empty() is how call() notices.
    WebForm form;
    std::string cipher = Des::Encrypt(table.dump());
    if (!cipher.empty()) form.addField("json", std::move(cipher));
    return form;
}

std::optional<nlohmann::json> WebManager::decodeAnswer(std::string_view body) {
    auto plain = Des::Decrypt(body);
    if (!plain) return std::nullopt;
    // The false turns exceptions off, so bad JSON comes back as a discarded value. Text such as
    // [1,2] parses well but is refused too, because callers look up "code" in an object.
    auto doc = nlohmann::json::parse(*plain, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

void WebManager::handleAnswer(std::string_view body, const AnswerHandler& handler, bool treatSameUser) {
    auto answer = decodeAnswer(body);
    if (!answer) {
        Log::debug("web: answer dropped (not an enciphered JSON object)");
        return;
    }
    auto it = answer->find("code");
    // A "code" that is not a string counts as absent: {"code":5} is ignored, while {"code":"S0"}
    // goes on to the handler.
    if (it == answer->end() || !it->is_string()) return;
    // Refers into `answer`, which dies when this method returns; a handler that needs the code or
    // the object later must copy it.
    const std::string& code = it->get_ref<const std::string&>();
    if (code.empty()) return;
    // Tested before the handler, so the box appears even when no handler was given.
    if (code == "ES" && treatSameUser) {
        if (showErrorBox) showErrorBox("SAME_USER", [] { Global::quitApplication(); });
        else Log::error("web: SAME_USER (no message box installed)");
        return;
    }
    if (!handler) return;
    // Catches what derives from std::exception, which includes the errors nlohmann throws when a
    // value has an unexpected type.
    try {
        handler(code, *answer);
    } catch (const std::exception& e) {
        // A malformed answer must not take the frame down; the feature simply does not happen.
        Log::warn("web: answer handler failed: ", e.what());
    }
}

// ---- remote assets ----

namespace {

// The general template has no body. Each asset type needs a specialisation that names its
// catalogue method, and any other T fails to build.
template <class T>
void loadKind(engine::AssetCatalogue& cat, std::string name, std::function<void(std::optional<T>)> done,
              std::weak_ptr<const void> owner);

template <>
void loadKind<std::string>(engine::AssetCatalogue& cat, std::string name, std::function<void(std::optional<std::string>)> done,
                           std::weak_ptr<const void> owner) {
    cat.loadText(std::move(name), std::move(done), std::move(owner));
}
template <>
void loadKind<engine::Image>(engine::AssetCatalogue& cat, std::string name,
                             std::function<void(std::optional<engine::Image>)> done, std::weak_ptr<const void> owner) {
    cat.loadImage(std::move(name), std::move(done), std::move(owner));
}
template <>
void loadKind<engine::TemplateBuild>(engine::AssetCatalogue& cat, std::string name,
                                     std::function<void(std::optional<engine::TemplateBuild>)> done,
                                     std::weak_ptr<const void> owner) {
    // The catalogue reports a template as a plain TemplateBuild, with a null root for failure.
    // Turning that into nullopt lets startLoad() treat all asset types alike.
    cat.loadTemplate(std::move(name), [done = std::move(done)](engine::TemplateBuild b) {
        if (!done) return;
        if (!b.root) return done(std::nullopt);
        done(std::optional<engine::TemplateBuild>(std::move(b)));
    }, std::move(owner));
}

// Runs the load; `finished(ok)` after `act` ran (ok) or the load or act failed.
template <class T>
void startLoad(std::string name, std::function<void(AssetLoad<T>&)> act, std::weak_ptr<const void> owner,
               std::function<void(bool)> finished) {
    // `finished` runs here before startLoad() returns, so callers must have their state ready
    // before calling.
    if (!g_catalogue) {
        Log::error("web: no asset catalogue attached; cannot load ", name);
        if (finished) finished(false);
        return;
    }
    // `name` is copied into the lambda because the log lines need it after this function has
    // returned. `finished` is called at most once, and not at all if the owner expires first.
    loadKind<T>(*g_catalogue, name, [name, act = std::move(act), finished](std::optional<T> value) {
        if (!value) {
            Log::warn("web: remote asset ", name, " could not be loaded");
            if (finished) finished(false);
            return;
        }
        // `load` lives only for this call, so `act` must move or copy `result` out to keep the
        // asset.
        AssetLoad<T> load{name, std::move(value)};
        try {
            if (act) act(load);
        } catch (const std::exception& e) {
            Log::warn("web: handling remote asset ", name, " failed: ", e.what());
            if (finished) finished(false);
            return;
        }
        // Stands outside the try block, so an exception thrown by `finished` is not mistaken for a
        // failure of `act` and reported a second time.
        if (finished) finished(true);
    }, std::move(owner));
}

} // namespace

template <class T>
void WebManager::loadAdressAsyncFile(std::string name, std::function<void(AssetLoad<T>&)> act, std::weak_ptr<const void> owner,
                                     std::function<void()> failed) {
    // Stays empty when no `failed` was given, which startLoad() checks. Success is not passed on,
    // since `act` has already run by then.
    std::function<void(bool)> finished;
    if (failed) finished = [failed = std::move(failed)](bool ok) {
        if (!ok) failed();
    };
    startLoad<T>(std::move(name), std::move(act), std::move(owner), std::move(finished));
}

template <class T>
engine::Routine WebManager::loadAdressFile(std::string name, std::function<void(AssetLoad<T>&)> act) {
    engine::Completion<bool> done;
    auto frameAlive = std::make_shared<int>(0);  // dies with this routine: a late load is then dropped
    // frameAlive is handed over as a weak pointer, so this frame holds the only strong reference
    // and the pending load cannot prolong it. `done` is copied into the lambda and may be
    // completed before the co_await below is reached.
    startLoad<T>(std::move(name), std::move(act), frameAlive, [done](bool ok) mutable {
        if (ok) done.complete(true);
        else done.fail("remote asset load failed");
    });
    co_await done;
}

// The template bodies live in this source file, so other files can link only to the instantiations
// listed here. A new asset type needs a loadKind specialisation and a line for each of the two
// methods.
template void WebManager::loadAdressAsyncFile<std::string>(std::string, std::function<void(AssetLoad<std::string>&)>, std::weak_ptr<const void>,
                                                       std::function<void()>);
template void WebManager::loadAdressAsyncFile<engine::Image>(std::string, std::function<void(AssetLoad<engine::Image>&)>, std::weak_ptr<const void>,
                                                       std::function<void()>);
template void WebManager::loadAdressAsyncFile<engine::TemplateBuild>(std::string, std::function<void(AssetLoad<engine::TemplateBuild>&)>, std::weak_ptr<const void>,
                                                       std::function<void()>);
template engine::Routine WebManager::loadAdressFile<std::string>(std::string, std::function<void(AssetLoad<std::string>&)>);
template engine::Routine WebManager::loadAdressFile<engine::Image>(std::string, std::function<void(AssetLoad<engine::Image>&)>);
template engine::Routine WebManager::loadAdressFile<engine::TemplateBuild>(std::string, std::function<void(AssetLoad<engine::TemplateBuild>&)>);
