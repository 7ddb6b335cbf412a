/*
 * Lets templates carry the popup scripts: each registration pairs a type name with a callback that
 * fills the component from its JSON. The callbacks link references to labels, panels and objects,
 * or set a size for the two page-click widgets. Templates are written against these names, so
 * registration must come before one that uses them is loaded.
 */
#include "lobby/PopupComponents.h"

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFields.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "lobby/AlramNotice.h"
#include "lobby/MessageBox.h"
#include "lobby/NetworkPopup.h"
#include "lobby/OddsPopup.h"
#include "lobby/ServerNotice.h"
#include "lobby/TipsForm.h"
#include "lobby/WebPageClick.h"

namespace {

using json = nlohmann::json;
using namespace engine::fields;

}  // namespace

void registerPopupComponents() {
    // The quoted key belongs to the template and the member to the code: renaming the member alone
    // keeps templates working, renaming the key does not.
    reg<MessageBox>("MessageBox", [](MessageBox& m, const json& p, engine::TemplateRefs& r) {
        link(r, p, "mssText", m.mssText);
        link(r, p, "ok1Btn", m.ok1Btn);
        link(r, p, "ok1BtnText", m.ok1BtnText);
        link(r, p, "cancelBtn", m.cancelBtn);
        link(r, p, "cancelBtnText", m.cancelBtnText);
        link(r, p, "ok2Btn", m.ok2Btn);
        link(r, p, "ok2BtnText", m.ok2BtnText);
    });
    reg<NetworkPopup>("NetworkPopup", [](NetworkPopup& n, const json& p, engine::TemplateRefs& r) {
        link(r, p, "mssLabel", n.mssLabel);
    });
    reg<AlramNotice>("AlramNotice", [](AlramNotice& a, const json& p, engine::TemplateRefs& r) {
        link(r, p, "mainpanel", a.mainpanel);
        link(r, p, "alramLabel", a.alramLabel);
    });
    reg<ServerNotice>("ServerNotice", [](ServerNotice& s, const json& p, engine::TemplateRefs& r) {
        link(r, p, "scllLabel", s.scllLabel);
        link(r, p, "noticeBG", s.noticeBG);
    });
    reg<TipsForm>("TipsForm", [](TipsForm& t, const json& p, engine::TemplateRefs& r) {
        link(r, p, "contentLabel", t.contentLabel);
    });
    reg<OddsPopup>("OddsPopup", [](OddsPopup& o, const json& p, engine::TemplateRefs& r) {
        link(r, p, "content", o.content);
    });
    auto widget = [](engine::Widget& w, const json& p) {
        // Only an array of exactly two values is taken, such as [200, 80] for width 200 and height
        // 80; otherwise the widget keeps the size it has.
        if (auto it = p.find("size"); it != p.end() && it->is_array() && it->size() == 2)
            w.size = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    };
    // The helper is captured by value because a stored callback can run after this function has
    // returned.
    reg<WebPageClick>("WebPageClick", [widget](WebPageClick& w, const json& p, engine::TemplateRefs&) { widget(w, p); });
    reg<FanPageClick>("FanPageClick", [widget](FanPageClick& w, const json& p, engine::TemplateRefs&) { widget(w, p); });
}
