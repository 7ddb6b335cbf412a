/*
 * Gives the static user fields their storage and the values they hold until a server answer
 * replaces them: zero, empty or false, except coinDropType, which starts at DROP_100. A reader
 * that runs before sign-in therefore sees zero balances.
 */
#include "core/UserMenuData.h"

int UserMenuData::adsCount = 0;
int UserMenuData::adsSendGCount = 0;
int UserMenuData::adsSpinCount = 0;
std::int64_t UserMenuData::chargeTime = 0;
int UserMenuData::smsCount = 0;
int UserMenuData::giftSmsCount = 0;
std::string UserMenuData::nickName;
std::uint8_t UserMenuData::loginType = 0;
std::int64_t UserMenuData::uniqId = 0;
std::int64_t UserMenuData::spinCount = 0;
std::int64_t UserMenuData::CCoin = 0;
std::int64_t UserMenuData::GCoin = 0;
int UserMenuData::equipBadgeIndex = 0;
std::uint8_t UserMenuData::useBGDaynNight = 0;
bool UserMenuData::dailyReward = false;
bool UserMenuData::baseSpin = false;
std::string UserMenuData::fbRandomBoxDate;
std::array<int, 5> UserMenuData::wupCardNum{0, 0, 0, 0, 0};
COIN_DROP_TYPE UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_100;
