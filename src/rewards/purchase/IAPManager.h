#pragma once
// Coin packs bought through the store. At boot the "inapp" product list is loaded and the
// store set up with every id as a consumable; Buy_Item opens the store's purchase sheet.
// A purchase is checked against the store's public key, reported to "AndroidInApp.php" and
// consumed only once the server has answered "S0" or refused it for good, so a pack the
// answer never reached is still owned by the player: it is reported again once the player
// is next in the lobby after the store's set-up.
//
// One per run: the first to wake is `instance` and survives scene changes. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "services/StoreBilling.h"

namespace engine {
class Routine;
class Scene;
}  // namespace engine

class IAPManager : public engine::Cloneable<IAPManager> {
public:
    static IAPManager* instance;
    IAPManager() = default;
    // A copy (template clone) gets no store: it wakes as a duplicate or makes its own.
    IAPManager(const IAPManager& o) : Cloneable(o) {}
    // Makes the manager object in `scene` unless one exists.
    static IAPManager& create(engine::Scene& scene);

    // Settings of the client: the store's address and its public key (PEM). Without a key
    // no purchase could be checked, so the store is not set up.
    static std::string storeUrl;
    static std::string storePublicKey;

    // The store once its set-up is done; nullptr before (and after a failed set-up).
    StoreBilling* m_StoreController = nullptr;
    // The products in the order of the "inapp" table; before set-up one placeholder per id.
    std::vector<StoreProduct> m_List_Product;
    bool inappOkInit = true;
    std::string amazonUserId;

    // Starts loading "inapp"; ends once the table has at least one id, the placeholder list
    // is made and the store set-up has been started. (With no ids it keeps waiting.)
    engine::Routine initIAP();
    // Starts the store set-up with every product id as a consumable, once.
    void Initialize();
    bool storeStarted() const { return storeStarted_; }

    // Opens the purchase sheet of product `idx` (the caller has shown the busy box, which the
    // purchase closes when it ends). False when nothing was started: the store is not set
    // up or does not know `idx`; the caller then closes its busy box and says so. A second
    // call while a purchase runs starts nothing and returns true (its sheet is up).
    bool Buy_Item(int idx);
    bool purchasing() const { return purchasing_; }

    // The store behind the manager (a phone build, or tests); default: the reference store.
    void setService(std::unique_ptr<StoreBilling> service);

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void OnInitialized(std::vector<StoreProduct> products);
    void OnInitializeFailed();
    void OnPurchaseFailed();
    // A purchase from the sheet (`resend` false) or one left unconsumed by an earlier run.
    void ProcessPurchase(const StorePurchase& purchase, bool resend);
    void finishPurchase(bool resend);
    void restorePurchases();

    std::unique_ptr<StoreBilling> service_;
    bool storeStarted_ = false;
    bool purchasing_ = false;
    std::int64_t restoredFor_ = 0;  // player whose unconsumed purchases were last sent again
};
