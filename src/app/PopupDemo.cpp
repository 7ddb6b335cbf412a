#include "app/PopupDemo.h"

#include <fstream>
#include <iterator>

#include "boot/Company.h"
#include "core/Global.h"
#include "core/TableReader.h"
#include "engine/assets/Resources.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupManager.h"
#include "lobby/ServerNotice.h"

namespace {

// The popup demo: a sea-coloured backdrop, a message box, the notice band and the ticker.
class PopupDemo : public engine::Cloneable<PopupDemo> {
public:
    void start() override {
        PopupManager* pm = PopupManager::instance();
        if (!pm) return;
        // No logo scene runs before the demo: --lang picks the language here.
        if (engine::Platform* platform = engine::Platform::of(engine()))
            Global::gLang = platform->systemLanguage() == "xx" ? Global::kPseudoLang
                                                                : Company::languageFor(platform->systemLanguage());
        if (auto* go = pm->showPopup("MessageBox"))
            if (auto* box = go->getComponent<MessageBox>())
                box->initMessageBox("서버와 연결이 끊어졌습니다.\nThe connection to the server was lost.\nサーバーとの接続が切れました。",
                                    Global::localize("OK"), Global::localize("CANCEL"));
        for (const char* t : {"보너스 메달을 받았습니다!", "You received bonus medals!", "ボーナスメダルを獲得しました！"})
            Global::alramMessage(t);
        if (auto* go = pm->showPopup("ServerNotice"))
            if (auto* notice = go->getComponent<ServerNotice>()) {
                if (notice->scllLabel)
                    notice->scllLabel->text = "★ 잭팟 JACKPOT ジャックポット ★  Welcome to the deep-sea arcade!";
                notice->setServerNotice(1, "");
                notice->setServerNotice(1, "");
            }
    }
};

} // namespace

void buildPopupDemo(engine::Scene& scene, const engine::Resources& resources) {
    // The demo has no boot: its buttons take their texts from the build's copy of the
    // catalogue's table, so they speak --lang like the rest of the game.
    if (Global::localizeData.empty()) {
        std::ifstream in(resources.root() / ".." / "catalogue" / "table" / "localize.txt", std::ios::binary);
        if (in) TableReader::loadTable("localize", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    auto& bg = scene.createObject("Background");
    bg.transform().setLocalScale(engine::RenderBackend::kUnitsPerPixel);
    auto& water = bg.addComponent<engine::Sprite>();
    water.size = {720, 1280};
    water.look = {{18, 92, 140, 255}, {4, 20, 48, 255}, {4, 20, 48, 255}, 0, 0};
    auto& title = bg.createChild("Title");
    title.transform().setLocalPosition(0, 480, 0);  // between the ticker band and the notices
    auto& l = title.addComponent<engine::Label>();
    l.size = {680, 100};
    l.text = "Brinewick";
    l.style.size = 64;
    l.style.bold = true;
    l.style.color = {255, 222, 130, 255};
    l.style.outline = 3;
    l.style.outlineColor = {60, 30, 0, 255};
    l.style.align = engine::TextAlign::Center;
    PopupManager::create(scene, &resources);
    scene.createObject("Demo").addComponent<PopupDemo>();
}

