#include "boot/IAPManager.h"

#include "core/Global.h"
#include "core/TableReader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Routine.h"
#include "web/WebManager.h"

IAPManager* IAPManager::instance = nullptr;

IAPManager& IAPManager::create(engine::Scene& scene) {
    if (instance) return *instance;
    auto& go = scene.createObject("IAPManager");
    auto& m = go.addComponent<IAPManager>();
    go.dontDestroyOnLoad();
    return m;
}

void IAPManager::awake() {
    if (instance && instance != this) {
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
    m_List_Product.assign(Global::gInAppData.size(), std::string());
    if (!storeStarted_) Initialize();
}

void IAPManager::Initialize() {
    if (storeStarted_) return;
    // The desktop store registers every id as a consumable; its purchase sheet reads them
    // from gInAppData when a pack is bought.
    m_List_Product = Global::gInAppData;
    storeStarted_ = true;
}

bool IAPManager::Buy_Item(int inappIdx) {
    // The purchase sheet is not part of this build yet: nothing starts.
    (void)inappIdx;
    return false;
}
