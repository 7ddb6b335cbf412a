#pragma once
// Plain value records of the data tables, fields in table column order.
// Which table fills which record, and the column layout, is in TableReader.h.

#include <cstdint>
#include <string>
#include <vector>

struct CycleOption {
    int nIndex = 0, nCycle = 0, nItem = 0, nLine = 0, nFever = 0, nCenter = 0, nCount = 0, nPosition = 0,
        nYesiType = 0;
};

struct EventOption {
    int nIndex = 0, nCycle = 0, nEvent = 0, nItem = 0, nLine = 0, nFever = 0, nCenter = 0, nCount = 0;
};

// Frame rate and play time of the win animations of one reel picture.
struct WheelImgData {
    int idFps1 = 0, idFps2 = 0, idFps3 = 0, idFps4 = 0;
    int idPlayTime1 = 0, idPlayTime2 = 0, idPlayTime3 = 0, idPlayTime4 = 0;
};

// One reel strip: picture ids (Global::REEL_IMAGE values) by ring position.
struct WheelData {
    std::vector<int> wdImg;
};

struct ScoreBoard {
    int reel1 = 0, reel2 = 0, reel3 = 0, reel4 = 0, anyBar = 0, barChg = 0, sbScoreList = 0;
};

struct ScoreList {
    int slItem = 0;
    int slLine = 0;
    std::int64_t slScore = 0;
    int slCenter = 0;
    std::string soundName;
};

struct EventMaster {
    std::string emName;
    std::int64_t emMinScore = 0;
    std::int64_t emMaxScore = 0;
    int emChgType = 0;
};

struct EventChangeFileInfo {
    int nIndex = 0;
    int nType = 0;
    std::vector<int> nWheelNo;      // 4 values
    std::vector<int> nReelNo;       // 4 values
    std::vector<int> nChangeIndex;  // one per change group
    std::vector<int> nOriginItem;
    std::vector<int> nChangeItem;
};

struct GiveWayList {
    std::string imageName;
    std::int64_t gCoin = 0;
};

struct GirlDataTb {
    std::string name;
    int videoCnt = 0;
};

// Texts of one key, one per language column (index = Global::gLang).
struct LocalizeData {
    std::vector<std::string> localize;
};

struct ItemFishData {
    std::string fileName;
    std::string prefapFileName;
    std::int64_t buyCoin = 0;
    std::int64_t upgradeCoin = 0;
    std::uint8_t sellType = 0;
    int upgradeTime = 0;
    int upgradeMax = 0;
    std::string inappCode;
};

struct ItemBGData {
    std::string iconFileName;
    std::string fileName;
    std::string itemName;
    std::int64_t buyPrice = 0;
    std::int64_t sellPrice = 0;
    std::uint8_t dayNnight = 0;  // 1 = night background
    std::string inappCode;
};

struct ItemPropData {
    std::string iconFileName;
    std::string prefapFilename;
    std::string itemName;
    std::int64_t buyPrice = 0;
    std::int64_t sellPrice = 0;
    std::string inappCode;
};

struct BadgeData {
    std::string nameKey;
    std::string fileName;
    std::int64_t sellPrice = 0;
    std::int64_t buyPrice = 0;
    int useDays = 0;
};

struct EmoticonData {
    std::string emoFielName;
    std::string emoPrefaps;
};

struct AchievementData {
    std::string title;
    std::string desc;
    int point = 0;
};
