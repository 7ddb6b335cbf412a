#pragma once
// The signed-in user's balances and counters, filled from the user-info answer
// and replaced by later server answers. Static, main thread only.

#include <array>
#include <cstdint>
#include <string>

#include "core/Global.h"

class UserMenuData {
public:
    UserMenuData() = delete;

    static constexpr int PIC_WIDTH = 100;
    static constexpr int PIC_HEIGHT = 100;
    static int adsCount;               // free-charge ads used; more than 4 = exhausted
    static int adsSendGCount;
    static int adsSpinCount;
    static std::int64_t chargeTime;    // seconds until the next free charge
    static int smsCount;               // unread mails, at most 99
    static int giftSmsCount;           // unclaimed gifts, at most 99
    static std::string nickName;
    static std::uint8_t loginType;
    static std::int64_t uniqId;
    static std::int64_t spinCount;     // wheel credits
    static std::int64_t CCoin;         // medals
    static std::int64_t GCoin;         // gift coins
    static int equipBadgeIndex;
    static std::uint8_t useBGDaynNight;
    static bool dailyReward;
    static bool baseSpin;
    static std::string fbRandomBoxDate;
    static std::array<int, 5> wupCardNum;  // last five double-up cards
    static COIN_DROP_TYPE coinDropType;
};
