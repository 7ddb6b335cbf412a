#pragma once
// The choice box after a win (popup "W_UPChoiceMssBox"): gamble (OK) or take (cancel).
// A button plays "btn", runs its event's handlers once, clears both events and hides the box.

#include <cstdint>
#include <functional>

#include "engine/scene/Component.h"
#include "engine/ui/UiEvent.h"

namespace engine {
class Label;
}

class W_UPChoiceMssBox : public engine::Cloneable<W_UPChoiceMssBox> {
public:
    using OnOk = std::function<void()>;
    using OnCancel = std::function<void()>;

    engine::UiEvent<> onOk;
    engine::UiEvent<> onCancel;
    engine::Label* okBtnText = nullptr;
    engine::Label* cancelBtnText = nullptr;
    engine::Label* winText = nullptr;  // "You won N!"
    engine::Label* mssText = nullptr;  // what the two buttons do

    // The amount the choice is about, shown above the buttons with what they do.
    void setWin(std::int64_t win);

    // Captions: OK = "WUP_PLAY", cancel = "WUP_TAKE" (localised).
    void initWUPBox();
    void okClick();
    void cancelClick();

    void awake() override;
    void remap(const engine::CloneMap& map) override;

private:
    void press(bool ok);
};
