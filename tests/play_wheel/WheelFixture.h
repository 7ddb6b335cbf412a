/*
 * Brings up a playable wheel scene for each test and gives the tests a hand on both ends of the
 * game link. SetUp writes sound clips, fills the global tables and player data, connects the
 * client to a local server, loads the scene and only then plugs in the recording links and the
 * listener. From there a test reads the client's requests on the server side and passes answers to
 * GameRecv, and the listener forwards their effects to the live wheel panel or double-up popup.
 * Much of this state is static and outlives a test, so SetUp sets it afresh and TearDown unhooks
 * the pointers that would dangle.
 */
#pragma once
// The wheel sub-template and the double-up popups on a headless engine (injected 1/60 s
// clock, null audio with short generated clips), small hand-made tables, a recording
// stand-in for the rest of the play scene, and a scripted game server on 127.0.0.1 that
// receives what the client sends. Answers are fed straight to GameRecv.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/audio/Audio.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "lobby/PopupComponents.h"
#include "lobby/PopupManager.h"
#include "lobby/SoundManager.h"
#include "net/GameLinkListener.h"
#include "net/GameRecv.h"
#include "net/LoopbackServer.h"
#include "net/SocketGameClient.h"
#include "play/HitAction.h"
#include "play/Reel.h"
#include "play/WUPPopup.h"
#include "play/W_UPChoiceMssBox.h"
#include "play/WheelPnnel.h"
#include "play/wheel/WheelAnimations.h"
#include "play/wheel/WheelComponents.h"
#include "play/wheel/WheelLinks.h"

// Records what the wheel asks of the rest of the play scene.
struct FakeLinks : WheelLinks {
    std::string giftText;
    int sideMenu = 0;
    int events = 0;
    int evtspin = 0;
    // What startRichAni reports back. The call is recorded either way, so a test can set this to
    // false and still inspect the arguments.
    bool haveRich = true;
    struct Rich {
        // The order of these fields matters: startRichAni fills the struct by position.
        std::int64_t score;
        int item, cardType, cardNum;
        bool ok, autoPlay;
    };
    std::vector<Rich> rich;
    std::vector<std::string> achievements;
    std::vector<std::int64_t> leaderBoard;

    engine::GameObject* giftCounter = nullptr;  // where a taken win flies
    engine::GameObject* giftTextObject() override { return giftCounter; }
    void setGiftText(const std::string& text) override { giftText = text; }
    void openSideMenu() override { ++sideMenu; }
    bool startRichAni(std::int64_t score, int item, int cardType, int cardNum, bool ok, bool autoPlay) override {
        rich.push_back({score, item, cardType, cardNum, ok, autoPlay});
        return haveRich;
    }
    bool startEvent() override {
        ++events;
        return true;
    }
    int evtspinIdx() const override { return evtspin; }
    void setEvtspinIdx(int reel) override { evtspin = reel; }
    void addAchievement(const std::string& a, int) override { achievements.push_back(a); }
    void addLeaderBoard(std::int64_t v, bool) override { leaderBoard.push_back(v); }
};

// The play scene's side of the game link, reduced to the wheel and the double-up.
struct WheelListener : GameLinkListener {
    // The one text the listener keeps; the other text setters drop theirs.
    std::string spinText;
    bool gameSceneExists() const override { return true; }
    void setSpinText(const std::string& t) override { spinText = t; }
    void setMedalText(const std::string&) override {}
    void setGiftText(const std::string&) override {}
    void setScreenView() override {}
    void checkInGameInfo() override {}
    void checkScreenDaynNight(int, int) override {}
    void inGameTipHide() override {}
    void hideLoadingPopup() override {}
    void coinDropStart(int, std::int64_t) override {}
    void addLeaderBoard(std::int64_t, bool) override {}
    // Hands out the panel's own result by reference, so whatever is written through it lands
    // directly in the wheel. The panel must exist by then, which is why SetUp registers the
    // listener last.
    WheelResult& wheelResult() override { return WheelPnnel::instance->wheelResult; }
    void wheelStart() override { WheelPnnel::instance->wheelStart(); }
    void startGiftAni(std::int64_t gift) override { WheelPnnel::instance->startGiftAni(gift); }
    bool isWUPPopupActive() const override { return WUPPopup::find(true) != nullptr; }
    // The popup is dereferenced without a null check, here and in takeRunCorutine, so
    // isWUPPopupActive() has to be true before either call.
    void resultWUP(int cardIdx, int result) override { WUPPopup::find(true)->resultWUP(cardIdx, result); }
    void takeRunCorutine(std::int64_t gift) override { WUPPopup::find(true)->takeRunCorutine(gift); }
    void richResultAni(int, int) override {}
    void startYesi(int) override {}
    void showServerNotice(int, const std::string&) override {}
    void showMessageBox(const std::string&, const std::string&, std::function<void()>) override {}
};

// Builds a mono 16-bit PCM WAV in memory: a 44-byte header followed by zero samples. The sample
// count is truncated before it is doubled, so the data always holds whole samples. For 0.1 s at
// 8000 Hz that is 800 samples, 1600 data bytes and 1644 bytes in all.
inline std::string silentWav(double seconds, int rate = 8000) {
    // Appends the low byte first, as RIFF requires, whatever the host's byte order: 8000 (0x1F40)
    // in four bytes becomes 40 1F 00 00.
    auto le = [](std::string& s, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(seconds * rate) * 2;
    std::string w = "RIFF";
    // The RIFF size leaves out its own eight leading bytes: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data chunk header make 36, plus the samples.
    le(w, 36 + dataBytes, 4);
    w += "WAVEfmt ";
    // Value and byte width of each fmt field in file order: chunk size, PCM format, channels,
    // sample rate, bytes per second, bytes per sample frame, bits per sample. The order and widths
    // are fixed by the format.
    for (auto [v, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {std::uint32_t(rate), 4}, {std::uint32_t(rate) * 2, 4},
                        {2u, 2}, {16u, 2}})
        le(w, v, n);
    w += "data";
    le(w, dataBytes, 4);
    w.append(dataBytes, '\0');
    return w;
}

// Strip of reel i: picture (j + i) % 12 at ring position j, so a stop of (p - i) mod 24 on
// every reel shows picture p across the centre row.
inline void installTables() {
    Global::gWhData.clear();
    for (int i = 0; i < 4; ++i) {
        WheelData w;
        // Twenty-four positions over twelve pictures, so each picture sits at two positions twelve
        // apart. On reel 2, position 5 holds (5 + 2) % 12 = 7, and so does position 17.
        for (int j = 0; j < 24; ++j) w.wdImg.push_back((j + i) % 12);
        Global::gWhData.insert(i + 1, w);
    }
    Global::gscListData.clear();
    // Adds one score row. Each row scores 10, so rows differ only by item, line length and sound;
    // the line sounds named here have clips of the same names written in SetUp.
    auto list = [](int key, int item, int line, const char* sound) {
        ScoreList s;
        s.slItem = item;
        s.slLine = line;
        s.slScore = 10;
        s.soundName = sound;
        Global::gscListData.insert(key, s);
    };
    list(1, 7, 4, "line4");
    list(2, 3, 1, "line1");
    list(3, 3, 2, "line2");
    list(4, 6, 4, "line4b");
    list(5, 10, 3, "line3");
    list(6, 8, 4, "");
    Global::gscBoardhData.clear();
    // Adds one winning pattern, with listKey naming its row in gscListData. The reels that are not
    // -1 number the same as that row's slLine: board 3 is 3, 3, -1, -1 and points to row 3, item 3
    // with length 2. Keep the two tables in step when adding rows.
    auto board = [](int key, int a, int b, int c, int d, int listKey) {
        ScoreBoard s;
        s.reel1 = a, s.reel2 = b, s.reel3 = c, s.reel4 = d, s.sbScoreList = listKey;
        Global::gscBoardhData.insert(key, s);
    };
    board(1, 7, 7, 7, 7, 1);
    board(2, 3, -1, -1, -1, 2);
    board(3, 3, 3, -1, -1, 3);
    board(4, 6, 6, 6, 6, 4);
    board(5, 10, 10, 10, -1, 5);
    board(6, 8, 8, 8, 8, 6);
    Global::evtChgFileInfoOpt.clear();
}

class WheelFixture : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;
    std::filesystem::path soundRoot;
    std::unique_ptr<engine::Resources> sounds;
    engine::Resources res{BRINEWICK_SOURCE_DIR "/content/resources"};
    // Owns the template that Global::reelObjFaps points to, so it has to outlive the scene that
    // uses it.
    std::unique_ptr<engine::GameObject> reelTemplate;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<LoopbackServer> server;
    WheelListener listener;
    // A view only: the wheel takes ownership of the object in SetUp, so this pointer is good only
    // while the wheel holds it.
    FakeLinks* links = nullptr;
    WheelPnnel* wheel = nullptr;

    // Frame strips for the reel cells; none by default, so the cells pulse.
    virtual WheelStrips::Source stripSource() { return {}; }

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "bw-wheel-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of a
        // non-const string.
        soundRoot = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(soundRoot / "Sound");
        for (auto [name, seconds] : {std::pair{"WheelStop", 0.1}, {"btn", 0.05}, {"line4", 1.0}, {"line4b", 1.0},
                                     {"line1", 0.5}, {"line2", 0.8}, {"line3", 0.6}, {"se_du_5win1", 0.2},
                                     {"se_spin_jackpot", 0.3}, {"se_spin_die1", 0.2}})
            std::ofstream(soundRoot / "Sound" / (std::string(name) + ".wav"), std::ios::binary) << silentWav(seconds);
        sounds = std::make_unique<engine::Resources>(soundRoot);

        installTables();
        Global::gLoginKey = "0101202412345";
        Global::sameUser_Out = false;
        UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_100;
        UserMenuData::spinCount = 0;
        UserMenuData::GCoin = 5000;
        UserMenuData::wupCardNum = {1, 2, 3, 4, 5};
        SocketGameClient::sendWaitTime = false;
        SocketGameClient::connectInfo.clear();
        // Always picks index 0. With connectInfo cleared above, the loopback server added below is
        // the only entry, so the choice of host cannot vary.
        SocketGameClient::hostPicker = [](int) { return 0; };
        GameRecv::g_recvData.clear();

        eng = std::make_unique<engine::Engine>();
        // The UI reads from the source tree's resources, while the audio system on the next line
        // gets the temporary folder with the generated clips. Both receive plain pointers to
        // objects the fixture owns.
        eng->addSystem(std::make_unique<engine::UiSystem>(std::make_unique<engine::NullRenderBackend>(), &res));
        eng->addSystem(std::make_unique<engine::Audio>(std::make_unique<engine::NullAudioBackend>(), sounds.get()));
        engine::registerUiComponents();
        registerPopupComponents();
        // stripSource() is virtual and is called from SetUp rather than a constructor, so a
        // subclass's override takes effect.
        registerWheelComponents(stripSource());

        // The reel cells come from the remote "Reel" template, as the lobby loads it.
        std::ifstream in(BRINEWICK_SOURCE_DIR "/content/templates/Reel.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        engine::TemplateBuild reel = engine::TemplateLoader::buildFromText(text);
        ASSERT_TRUE(reel.root);
        ASSERT_TRUE(reel.errors.empty()) << reel.errors.front();
        reelTemplate = std::move(reel.root);
        Global::reelObjFaps = reelTemplate.get();

        // The server comes up before the client connects because its port goes into connectInfo;
        // accept() then takes the connection the client has opened.
        server = std::make_unique<LoopbackServer>();
        ASSERT_TRUE(server->ok());
        SocketGameClient::connectInfo.insert("127.0.0.1", server->port());
        ASSERT_TRUE(Global::g_gameScoketManager.connectServer());
        ASSERT_TRUE(server->accept());

        eng->scenes().registerScene("W", [this](engine::Scene& s) {
            PopupManager::create(s, &res);
            engine::TemplateBuild w = engine::TemplateLoader::load(res, "Scene/GameWheel");
            for (auto& e : w.errors) ADD_FAILURE() << e;
            if (w.root) s.addRoot(std::move(w.root));
            auto hit = engine::GameObject::create("HitAction");
            auto& h = hit->addComponent<HitAction>();
            // Eight inactive children, each with its own Animator. hitAnimator stores raw pointers
            // to them, which stay valid when the root is moved into the scene because only the
            // owning pointer moves.
            for (int k = 0; k < 8; ++k) {
                auto& o = hit->createChild("Hit" + std::to_string(k));
                o.setActive(false);
                h.hitAnimator.push_back(&o.addComponent<engine::Animator>());
            }
            s.addRoot(std::move(hit));
            s.createObject("GiftCounter").transform().setPosition({3, 5, 0});
        });
        eng->scenes().loadScene("W");
        frames(2);
        wheel = WheelPnnel::instance;
        ASSERT_NE(wheel, nullptr);
        auto fake = std::make_unique<FakeLinks>();
        // The raw pointer is taken before the move below, which leaves fake empty.
        links = fake.get();
        links->giftCounter = eng->scenes().findDeep("GiftCounter");
        wheel->setLinks(std::move(fake));
        SoundManager::instance();
        GameRecv::setListener(&listener);
    }

    // The order matters: the listener and the connection go first, then the engine with its scene,
    // while the resources and reel template it uses still exist. Only after that is the global
    // template pointer cleared. The error code keeps a failed folder removal from throwing.
    void TearDown() override {
        GameRecv::setListener(nullptr);
        Global::g_gameScoketManager.disConnect();
        eng.reset();
        Global::reelObjFaps = nullptr;
        SocketGameClient::sendWaitTime = false;
        std::error_code ec;
        std::filesystem::remove_all(soundRoot, ec);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) eng->runFrame(kDt);
    }
    // Rounds to the nearest whole frame, so floating-point error cannot drop one: 0.08 s is 4.8
    // frames and runs 5.
    void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }
    template <class F>
    bool runUntil(F cond, double limit = 10) {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // default limit is about 600 frames of engine time, and the last check below covers the
        // final frame.
        for (int i = 0; i < static_cast<int>(limit / kDt); ++i) {
            if (cond()) return true;
            eng->runFrame(kDt);
        }
        return cond();
    }

    // The next request the client sent (type and fields), failing the test when none came.
    GameMessages::ClientRequest nextRequest() {
        auto bytes = server->readRequest(std::chrono::seconds(2));
        if (!bytes) {
            ADD_FAILURE() << "no request";
            return {};
        }
        auto r = GameMessages::decodeRequest(*bytes);
        if (!r) ADD_FAILURE() << "undecodable request";
        // After a recorded failure the caller still gets a default request, so the test goes on
        // and may report further mismatches that follow from it.
        return r ? *r : GameMessages::ClientRequest{};
    }
    // Waits 80 ms of real time, not engine time, and runs no frames. Run the frames that might
    // send something before calling it.
    bool noRequest() { return server->quietFor(std::chrono::milliseconds(80)); }

    template <class A>
    void answer(const A& a) {
        // Encodes the answer and hands the bytes to the receiver in the same call, so its handling
        // has run by the time this returns. A failed ASSERT leaves only this helper; the test
        // itself continues.
        GameMessages::MessageBuffer m;
        ASSERT_TRUE(GameMessages::buildAnswer(m, a));
        ASSERT_TRUE(GameRecv::handleMessage(m.bytes()));
    }

    // A spin answer stopping every reel so that picture `centre` fills the centre row.
    static GameMessages::WheelSpinAnswer spinShowing(int centre, std::int64_t win, std::array<std::uint8_t, 3> lines) {
        GameMessages::WheelSpinAnswer a;
        a.wheel = {1, 2, 3, 4};
        // The remainder of a negative number is negative in C++, hence the added 24. For centre 1
        // on reel 3, 1 - 3 = -2 becomes 22, and position 22 of that strip holds (22 + 3) % 12 = 1.
        for (int i = 0; i < 4; ++i) a.reel[static_cast<std::size_t>(i)] = ((centre - i) % 24 + 24) % 24;
        a.lines = lines;  // lower, centre, upper
        a.resultScore = win;
        // Repeats the count the client holds at this moment, so build the answer after any change
        // to it.
        a.spinCount = UserMenuData::spinCount;
        return a;
    }

    bool reelsStopped() {
        for (auto& w : wheel->wheelDb)
            if (w.wheelSpinType != Global::WHEEL_STATUS::WHEEL_STOP) return false;
        return true;
    }
    bool shown(const std::string& popup) {
        auto* p = PopupManager::instance()->getPopup(popup);
        // A popup that was never created and one under an inactive parent both count as not shown.
        return p && p->activeInHierarchy();
    }
    // Returns the box even while it is hidden; null means the popup or its component does not
    // exist. Use shown() to test visibility.
    W_UPChoiceMssBox* choiceBox() {
        auto* p = PopupManager::instance()->getPopup("W_UPChoiceMssBox");
        return p ? p->getComponent<W_UPChoiceMssBox>() : nullptr;
    }
    // Picture shown by the cell at local y of reel i (-1 when no cell sits there).
    int pictureAt(int reel, float y) {
        // Cells are matched within half a unit of y, which absorbs small float differences in
        // their positions; the first match wins.
        for (auto* c : wheel->wheelDb[static_cast<std::size_t>(reel)].wheelItem)
            if (std::abs(c->transform().localPosition().y - y) < 0.5f) return c->getComponent<Reel>()->reelIndex;
        return -1;
    }
    std::string cellState(int reel, int pos) {
        // A cell with no shown animator gives an empty state name, so comparisons fail cleanly
        // instead of dereferencing null.
        auto* a = wheel->cell(reel, pos)->shownAnimator();
        return a ? a->currentState() : "";
    }
};
