#pragma once
// The store's set-up at boot, at its smallest: the "inapp" product list is loaded from the
// remote catalogue into Global::gInAppData and the store set-up is started. Purchases
// themselves belong to the store screen. One per run: the first to wake is `instance` and
// survives scene changes. Main thread only.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Routine;
class Scene;
}  // namespace engine

class IAPManager : public engine::Cloneable<IAPManager> {
public:
    static IAPManager* instance;
    // Makes the manager object in `scene` unless one exists.
    static IAPManager& create(engine::Scene& scene);

    // One placeholder per product id until the store reports its products.
    std::vector<std::string> m_List_Product;
    bool inappOkInit = true;
    std::string amazonUserId;

    // Starts loading "inapp"; ends once the table has at least one id, the placeholder list
    // is made and the store set-up has been started. (With no ids it keeps waiting.)
    engine::Routine initIAP();
    // Starts the store set-up with every product id as a consumable, once.
    void Initialize();
    bool storeStarted() const { return storeStarted_; }
    // Starts the store purchase of product `inappIdx` of m_List_Product; false when none
    // was started (the store is not set up, or no such product), so the caller can say so.
    bool Buy_Item(int inappIdx);

    void awake() override;
    void onDestroy() override;

private:
    bool storeStarted_ = false;
};
