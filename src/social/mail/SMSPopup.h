#pragma once
// The mailbox ("SMSPopup"): the received messages, loaded again at every showing, with
// ticks for deleting several at once and the lobby's unread counter kept in step.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine
class SMSItem;

class SMSPopup : public engine::Cloneable<SMSPopup> {
public:
    engine::Label* titleLabel = nullptr;
    engine::Label* sendBtnLabel = nullptr;
    engine::Label* delBtnLabel = nullptr;
    engine::GameObject* itemObj = nullptr;  // row prototype
    engine::GameObject* loadingObj = nullptr;
    engine::GameObject* deleteBtn = nullptr;
    engine::GameObject* parentTrm = nullptr;
    int toggleCnt = 0;

    static constexpr int kDragAbove = 3;

    void getSMSData();
    void clickSendSMS();
    void clickDeleteSMS();
    void toggleSms(bool on);
    void refalshScrollView();
    void updateScroll();
    void clickClose();
    // The row showing message `smsIdx`, or nullptr.
    SMSItem* rowOf(std::int64_t smsIdx) const;
    // Removes the row of `smsIdx` (counting it off the unread counter when it was unread).
    void removeRow(std::int64_t smsIdx);
    // The lobby's unread counter one lower (never below 0).
    static void countOneRead();

    void onListAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    std::vector<SMSItem*> rows() const;
};
