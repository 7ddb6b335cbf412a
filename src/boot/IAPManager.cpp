#include "boot/IAPManager.h"

#include <memory>

#include "core/Global.h"
#include "core/Log.h"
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
    auto failed = std::make_shared<bool>(false);
    WebManager::loadAdressAsyncFile<std::string>(
        "inapp",
        [](AssetLoad<std::string>& load) {
            if (load.result) TableReader::loadTable("inapp", *load.result);
        },
        gameObject().lifetime(),
        [failed] { *failed = true; });
    // A product table that cannot be loaded leaves the store empty rather than the boot waiting.
    co_await engine::WaitUntil([failed] { return !Global::gInAppData.empty() || *failed; });
    if (Global::gInAppData.empty()) Log::error("store: the \"inapp\" product table could not be loaded");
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
