#include "lobby/MessageBox.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"

void MessageBox::awake() {
    registerHandler("ok1Click", [this] { ok1Click(); });
    registerHandler("ok2Click", [this] { ok2Click(); });
    registerHandler("cancelClick", [this] { cancelClick(); });
}

void MessageBox::initMessageBox(const std::string& content, const std::string& ok, const std::string& cancel) {
    if (mssText) mssText->text = content;
    const bool two = !cancel.empty();
    if (ok1Btn) ok1Btn->setActive(two);
    if (cancelBtn) cancelBtn->setActive(two);
    if (ok2Btn) ok2Btn->setActive(!two);
    if (two) {
        if (ok1BtnText) ok1BtnText->text = ok;
        if (cancelBtnText) cancelBtnText->text = cancel;
    } else if (ok2BtnText) {
        ok2BtnText->text = ok;
    }
}

void MessageBox::press(bool ok) {
    PopupManager::playButtonSound();
    // Take the handlers first: they are cleared whatever they do, and a handler that fills the
    // box again loses what it adds (the box is hidden right after).
    (ok ? onOk : onCancel).invoke();
    onOk.clear();
    onCancel.clear();
    gameObject().setActive(false);
}

void MessageBox::onDisable() {
    // Hidden without a tap (a reconnect closes every popup): its handlers must not answer the
    // next message's buttons.
    onOk.clear();
    onCancel.clear();
}

void MessageBox::remap(const engine::CloneMap& map) {
    mssText = map.map(mssText);
    ok1Btn = map.map(ok1Btn);
    ok1BtnText = map.map(ok1BtnText);
    cancelBtn = map.map(cancelBtn);
    cancelBtnText = map.map(cancelBtnText);
    ok2Btn = map.map(ok2Btn);
    ok2BtnText = map.map(ok2BtnText);
}
