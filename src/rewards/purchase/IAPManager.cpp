/*
 * Takes a coin pack from the product table to a purchase settled with the server. initIAP loads
 * the ids and starts the set-up, and m_StoreController becomes non-null only when the store has
 * delivered products. From then on Buy_Item brings in new purchases and update brings in leftover
 * ones, and both meet in ProcessPurchase, which verifies, reports and then consumes. `purchasing_`
 * covers only the purchase made from the sheet, and `resend` carries that distinction to the end.
 * Callbacks from the store and the web hold a weak lifetime handle and check it before they touch
 * the manager.
 */
#include "rewards/purchase/IAPManager.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/Log.h"
#include "core/StoreReceipt.h"
#include "core/TableReader.h"
#include "core/UserMenuData.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Routine.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupManager.h"
#include "services/ReferenceStore.h"
#include "services/StorePurchaseSheet.h"
#include "web/WebManager.h"

IAPManager* IAPManager::instance = nullptr;
std::string IAPManager::storeUrl = "http://127.0.0.1:9090/store/";
std::string IAPManager::storePublicKey;

namespace {

// The purchase sheet, shown above the busy box the shop row put up.
void askOnSheet(const StoreProduct& product, std::function<void(bool)> answer) {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->showPopup("StorePurchaseSheet") : nullptr;
    auto* sheet = go ? go->getComponent<StorePurchaseSheet>() : nullptr;
    if (!sheet) {
        Log::warn("store: no purchase sheet");
        // A missing sheet is answered like a declined one, so the store still gets its reply and
        // is not left waiting on a purchase nobody can confirm.
        return answer(false);
    }
    sheet->ask(product, [answer = std::move(answer)](bool buy) {
        if (PopupManager* p = PopupManager::instance()) p->hidePopup("StorePurchaseSheet");
        answer(buy);
    });
}

}  // namespace

IAPManager& IAPManager::create(engine::Scene& scene) {
    if (instance) return *instance;
    auto& go = scene.createObject("IAPManager");
    auto& m = go.addComponent<IAPManager>();
    go.dontDestroyOnLoad();
    return m;
}

// Call this before Initialize, which makes the reference store only when no service is set.
// m_StoreController points into the object owned here, so replacing the service after set-up would
// leave that pointer dangling.
void IAPManager::setService(std::unique_ptr<StoreBilling> service) { service_ = std::move(service); }

void IAPManager::awake() {
    if (instance && instance != this) {
        // A second manager only disables itself and leaves `instance` alone; onDestroy makes the
        // matching check, so removing the duplicate does not clear the pointer to the real one.
        setEnabled(false);
        return;
    }
    instance = this;
}

void IAPManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

engine::Routine IAPManager::initIAP() {
    WebManager::loadAdressAsyncFile<std::string>(
        "inapp",
        [](AssetLoad<std::string>& load) {
            if (load.result) TableReader::loadTable("inapp", *load.result);
        },
        gameObject().lifetime());
    co_await engine::WaitUntil([] { return !Global::gInAppData.empty(); });
    m_List_Product.clear();
    for (const std::string& id : Global::gInAppData) m_List_Product.push_back(StoreProduct{id, {}, {}, {}});
    if (!m_StoreController) Initialize();
}

void IAPManager::Initialize() {
    if (storeStarted_) return;
    // Set before any of the exits below, so a set-up that failed is not tried again by this
    // object.
    storeStarted_ = true;
    if (storePublicKey.empty()) {
        Log::warn("store: no store key is configured; coin packs are not offered");
        return OnInitializeFailed();
    }
    if (!service_) {
        if (!WebManager::http()) return OnInitializeFailed();
        service_ = std::make_unique<ReferenceStore>(*WebManager::http(), storeUrl, askOnSheet, [] {
            return std::pair<std::int64_t, std::string>{UserMenuData::uniqId, Global::gLoginKey};
        });
    }
    std::weak_ptr<const void> alive = gameObject().lifetime();
    service_->initialize(Global::gInAppData, [this, alive](std::optional<std::vector<StoreProduct>> products) {
        if (alive.expired()) return;
        if (products && !products->empty()) OnInitialized(std::move(*products));
        else OnInitializeFailed();
    });
}

void IAPManager::OnInitialized(std::vector<StoreProduct> products) {
    // The pointer is borrowed from `service_` and doubles as the ready flag for Buy_Item and
    // update. The list replaced next is the one Buy_Item indexes, so from here an index refers to
    // the store's order of products.
    m_StoreController = service_.get();
    m_List_Product = std::move(products);
    inappOkInit = true;
}

void IAPManager::OnInitializeFailed() {
    inappOkInit = false;
    m_StoreController = nullptr;
}

void IAPManager::update() {
    // Unconsumed purchases are sent again once the player is signed in and in the lobby (a
    // report needs the current login key), once per player.
    if (!m_StoreController || purchasing_ || !Menu::instance || UserMenuData::uniqId <= 0 ||
        UserMenuData::uniqId == restoredFor_)
        return;
    // Marked before the store is asked, so the next frame does not ask again. With player 7 signed
    // in the list is fetched once; a change to player 9 fetches it again, and so does a return to
    // 7, as only the last id is kept.
    restoredFor_ = UserMenuData::uniqId;
    restorePurchases();
}

void IAPManager::restorePurchases() {
    std::weak_ptr<const void> alive = gameObject().lifetime();
    m_StoreController->pendingPurchases([this, alive](std::vector<StorePurchase> list) {
        if (alive.expired()) return;
        if (!list.empty()) Log::info("store: sending ", list.size(), " unconsumed purchase(s) again");
        for (const StorePurchase& p : list) ProcessPurchase(p, true);
    });
}

bool IAPManager::Buy_Item(int idx) {
    // This test comes before the index check, so a second tap gets true even for an unknown index
    // and the caller leaves the running purchase's busy box up.
    if (purchasing_) return true;
    if (!m_StoreController || idx < 0 || static_cast<std::size_t>(idx) >= m_List_Product.size()) return false;
    // Set before the store is called, so the callback that ends the purchase clears a flag that is
    // already up.
    purchasing_ = true;
    std::weak_ptr<const void> alive = gameObject().lifetime();
    m_StoreController->purchase(m_List_Product[static_cast<std::size_t>(idx)],
                                [this, alive](PurchaseOutcome outcome, const StorePurchase& purchase) {
                                    if (alive.expired()) return;
                                    if (outcome == PurchaseOutcome::PURCHASED) ProcessPurchase(purchase, false);
                                    else OnPurchaseFailed();
                                });
    return true;
}

void IAPManager::OnPurchaseFailed() {
    purchasing_ = false;
    LobbyDialogs::hideLoading();
}

void IAPManager::finishPurchase(bool resend) {
    // Leaving early also keeps `purchasing_` as it is: the answer to an old purchase can arrive
    // while a new one is on the sheet, and must not unlock Buy_Item.
    if (resend) return;  // no busy box belongs to a purchase sent again
    purchasing_ = false;
    LobbyDialogs::hideLoading();
}

void IAPManager::ProcessPurchase(const StorePurchase& purchase, bool resend) {
    // The signature is checked over the record text exactly as the store gave it, and the same
    // text is reported below. Parsing and rewriting it in between would break the match.
    if (!StoreReceipt::verify(storePublicKey, purchase.record, purchase.signature)) {
        // Not the store's: used up so it is never offered again, and nothing is reported.
        Log::warn("store: a purchase record failed its signature check and was dropped");
        if (m_StoreController) m_StoreController->consume(purchase, {});
        return finishPurchase(resend);
    }
    nlohmann::json table = {{"uniqid", UserMenuData::uniqId},
                            {"loginkey", Global::gLoginKey},
                            {"orign", purchase.record},
                            {"signature", purchase.signature}};
    std::weak_ptr<const void> alive = gameObject().lifetime();
    // `purchase` is captured by value because the answer arrives after this call has returned,
    // when the caller's reference may be gone.
    WebManager::CallbackPost onAnswer = [this, alive, purchase, resend](const std::string& body) {
        if (alive.expired()) return;
        auto answer = WebManager::decodeAnswer(body);
        const std::string code = answer ? AnswerValues::textOf(*answer, "code") : std::string();
        // A body that cannot be decoded gives an empty code and leaves here too, which is why
        // `*answer` can be read further down without another test.
        if (code.empty() || code == "ES") {
            // No verdict: the purchase stays with the store and is sent again later.
            if (code == "ES") LobbyDialogs::sameUser();
            return finishPurchase(resend);
        }
        // "S0" or a definite refusal: the store may forget the purchase now.
        if (m_StoreController) m_StoreController->consume(purchase, {});
        if (code == "S0") {
            Global::alramMessage(Global::localize("PAYMENT_COMPLETE"));
            if (auto* gp = GooglePlayManager::instance())
                gp->OnAddAchievement(static_cast<int>(GooglePlayManager::ACHIEV::ACHIEV_BUY_CCOIN), 100);
            // The pack waits in the gift box.
            if (auto gifts = AnswerValues::int64Of(*answer, "giftcnt")) {
                // The limit is applied in 64 bits before the cast, so a large count cannot wrap:
                // 12 stays 12 and 150 becomes 99.
                UserMenuData::giftSmsCount = static_cast<int>(std::min<std::int64_t>(*gifts, 99));
                if (Menu::instance) Menu::showCount(Menu::instance->giftCntLabel, UserMenuData::giftSmsCount);
            }
        } else if (!resend) {
            // Only a purchase the player has just made gets a message box; a refused resend is
            // merely logged, since the player did nothing to prompt it.
            PopupManager* pm = PopupManager::instance();
            engine::GameObject* go = pm ? pm->showPopup("MessageBox") : nullptr;
            if (auto* box = go ? go->getComponent<MessageBox>() : nullptr)
                box->initMessageBox(code + "\n" + AnswerValues::textOf(*answer, "msg"), Global::localize("OK"), "");
        } else {
            Log::info("store: an earlier purchase was refused (", code, ")");
        }
        finishPurchase(resend);
    };
    startRoutine(WebManager::webEnumerator(WebManager::WEB_API_ANDROID_INAPP, WebManager::makeForm(table), std::move(onAnswer)));
}
