/*
 * Plays the client by itself through its own screens and reports whether the client's figures
 * agree with the server's. Bot picks a tour from the options and runs one Session, which chains
 * its steps with &&, so the first failure stops the rest. Each step polls a condition through
 * StepRunner until it holds or a deadline passes, while UiDriver finds and taps the widgets.
 * Results gather in one BotReport: the client's totals come from UserMenuData or the play driver,
 * the server's from a separate request near the end. The report or tour result goes to stdout as
 * one JSON line and remarks go to stderr.
 */
#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/ClientApp.h"
#include "app/bot/EconomyTour.h"
#include "app/bot/PartnerLink.h"
#include "app/bot/PlayDriver.h"
#include "app/bot/RandomText.h"
#include "app/bot/RewardsTour.h"
#include "app/bot/SocialScript.h"
#include "app/bot/StepRunner.h"
#include "app/bot/StoreTour.h"
#include "app/bot/UiDriver.h"
#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/time/RoutineScheduler.h"
#include "engine/ui/UiSystem.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/aquarium/PropItem.h"
#include "economy/aquarium/PropManager.h"
#include "lobby/Menu.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/WheelPnnel.h"
#include "rewards/purchase/IAPManager.h"
#include "web/WebManager.h"

namespace {

// Deadlines per step, wall seconds.
constexpr double kBootSeconds = 90;    // logo, title wait, server info, asset download
// Sign-in answers and the way into the lobby get twice this.
constexpr double kFormSeconds = 20;
// Covers entering the room and, separately, coming back to the lobby.
constexpr double kRoomSeconds = 60;
constexpr double kQuerySeconds = StepRunner::kAnswerSeconds;
constexpr double kCycleSeconds = 45;   // per wheel cycle asked for, at least kMinPlaySeconds
constexpr double kMinPlaySeconds = 240;  // a small machine running other work too

std::optional<std::int64_t> number(const nlohmann::json& j, const char* key) { return AnswerValues::int64Of(j, key); }

// Runs the session's steps in order; each wait names its step for the report.
class Session {
public:
    // shotBackend is static because it runs here, before steps_ exists.
    Session(ClientApp& app, BotReport& report)
        : app_(app), eng_(app.engine()), ui_(eng_), report_(report),
          steps_(eng_, shotBackend(app), app.options().botShots) {}

    // The lobby's rewards after the sign-up; the tour's own report.
    nlohmann::json runRewardsTour() {
        RewardsTour tour(eng_, ui_, steps_);
        const bool toured = boot() && signUp() && signIn() && nickname() && tour.run();
        // The game is left only after a complete tour. The failure test comes after it, since
        // quitting is a step that can fail too.
        if (toured) quit();
        const bool ok = toured && !steps_.failed() && tour.allMatch();
        nlohmann::json out{{"tour", "rewards"}, {"ok", ok}, {"rewards", tour.json()}, {"seconds", steps_.elapsedSeconds()}};
        // The failure fields appear only when a step failed. A tour that ran through with figures
        // that differ has "ok" false and no failedStep.
        if (steps_.failed()) out["failedStep"] = steps_.failedStep(), out["failure"] = steps_.failure();
        return out;
    }

    void run() {
        const std::string& tour = app_.options().botTour;
        report_.tour = tour;
        // A tour's own steps sit in the chain as "not this tour, or do it", so other tours pass
        // them by. askServer comes after the economy and store steps because those change the
        // balances to be compared.
        boot() && signUp() && signIn() && nickname() && enterRoom() && play() && backInLobby() &&
            (tour != "economy" || economy()) && (tour != "store" || store()) && askServer() &&
            (tour != "economy" || aquarium()) && quit();
        // Outside the chain, so a run that stopped early still reports its times and the failed
        // step.
        finishReport();
    }

    // Player A of the social tour: starts player B as a second client of this program, then
    // leads both through the script (see SocialScript); A's totals end the report.
    void runSocialLead() {
        // Must be set before nickname(), which picks the kind of name by it, and before check(),
        // which prints it.
        report_.tour = "social";
        // On Linux this path leads to the running program itself, so both players run the same
        // build.
        auto link = std::make_unique<PartnerLink>(PartnerLink::spawn("/proc/self/exe", partnerArgs()));
        if (!link->ok()) steps_.fail("start the partner", "the second client did not start");
        SocialScript script(eng_, ui_, steps_, *link);
        script.onPlayers = [this](std::int64_t a, std::int64_t b) { report_.players = {a, b}; };
        // Hands each figure the script compares to check(), which puts it in this session's
        // report.
        const auto sink = [this](const std::string& step, const std::string& client, const std::string& server,
                                 const std::optional<std::string>& expected) { check(step, client, server, expected); };
        boot() && signUp() && signIn() && nickname() && script.lead(sink) && askServer() && quit();
        report_.client = BotTotals{UserMenuData::CCoin, UserMenuData::spinCount, UserMenuData::GCoin};
        const int partnerExit = link->finish();
        // The partner's exit code is blamed only when no step of our own failed, so the first
        // cause stays in the report.
        if (partnerExit != 0 && !steps_.failed()) steps_.fail("partner exit", "the second client exited with " + std::to_string(partnerExit));
        finishReport();
    }

    // Player B of the social tour: signs up, then follows A's orders; true when all went well.
    bool runSocialPartner() {
        auto link = std::make_unique<PartnerLink>(PartnerLink::toLeader());
        SocialScript script(eng_, ui_, steps_, *link);
        // The result is not used here: serve() runs in either case, and a failed sign-up still
        // makes the method return false through steps_.failed().
        boot() && signUp() && signIn() && nickname();
        const bool served = script.serve();
        quit();
        return served && !steps_.failed();
    }

private:
    // Frame figures and elapsed time are read at the moment of the call, so this belongs after the
    // last step.
    void finishReport() {
        report_.frames = steps_.frameStats().count();
        report_.frameMedianMs = steps_.frameStats().median();
        report_.frameP99Ms = steps_.frameStats().percentile(99);
        report_.seconds = steps_.elapsedSeconds();
        report_.failedStep = steps_.failedStep();
        report_.failure = steps_.failure();
    }

    // This command line for the second client, marked as the partner; its screenshots go
    // into a sub-folder of ours.
    std::vector<std::string> partnerArgs() const {
        // Starts from our own arguments, so the partner keeps the same options. With a screenshot
        // folder "out", its pictures go to "out/partner".
        std::vector<std::string> args = app_.options().args;
        args.push_back("--partner");
        if (!app_.options().botShots.empty()) args.insert(args.end(), {"--shots", app_.options().botShots + "/partner"});
        return args;
    }

    // Null when the interface is not drawn by the SDL backend, and the run then goes on without
    // pictures. The remark is printed only if screenshots were asked for.
    static engine::RenderBackend* shotBackend(ClientApp& app) {
        auto* ui = app.engine().findSystem<engine::UiSystem>();
        if (!ui || !dynamic_cast<engine::SdlRenderBackend*>(&ui->backend())) {
            if (!app.options().botShots.empty()) std::fprintf(stderr, "bot: --shots needs --headless drawing; no screenshots\n");
            return nullptr;
        }
        return &ui->backend();
    }

    // Waits for `done`; a shown message box on the way ends the step unless `boxes` takes it.
    bool await(const std::string& step, double seconds, const std::function<bool()>& done,
               const std::function<bool()>& boxes = {}) {
        // `done` is tested first, so a message box that appears together with the awaited state
        // does not fail the step. `boxes` is called only while a box is up, and returns true when
        // it has dealt with it.
        return steps_.waitFor(step, seconds, [&] {
            if (done()) return true;
            if (ui_.shownPopup("MessageBox") && !(boxes && boxes())) steps_.fail(step, "message box: " + ui_.messageBoxText());
            return false;
        });
    }

    bool tapIn(const std::string& step, const std::string& popup, const std::string& path) {
        engine::GameObject* go = nullptr;
        // The widget may still be fading in or behind a closing popup: retry for a moment.
        return steps_.waitFor(step, kFormSeconds, [&] {
            // The widget is looked up again on every try, so no pointer is kept from one try to
            // the next. The step ends with the first tap that UiDriver accepts.
            go = ui_.inPopup(popup, path);
            return go && ui_.tap(*go);
        });
    }

    bool typeIn(const std::string& step, const std::string& popup, const std::string& path, const std::string& text) {
        // Same retry as tapIn: the text counts as typed only when UiDriver takes it.
        return steps_.waitFor(step, kFormSeconds, [&] {
            engine::GameObject* go = ui_.inPopup(popup, path);
            return go && ui_.type(*go, text);
        });
    }

    bool boot() {
        // The only question the boot may ask is whether to download the assets: yes.
        return await("boot", kBootSeconds, [&] { return ui_.shownPopup("LoginPopup") != nullptr; }, [&] {
            // A box with a cancel button is a question and gets its OK tapped. A box without one
            // is a plain message, which ends the boot step as a failure.
            engine::GameObject* ok = ui_.messageBoxCancel() ? ui_.messageBoxOk() : nullptr;
            return ok && ui_.tap(*ok);
        });
    }

    bool signUp() {
        // A random account for each session, so runs against the same server do not meet an id
        // that is already taken. The address used below ends in .invalid, a domain reserved for
        // names that cannot exist.
        account_ = "bot" + randomText(9);
        password_ = randomText(16);
        return tapIn("open join form", "LoginPopup", "box/joinBtn") &&
               await("join form", kFormSeconds, [&] { return ui_.shownPopup("JoinPopup") != nullptr; }) &&
               typeIn("type join id", "JoinPopup", "box/IDInput", account_) &&
               typeIn("type join password", "JoinPopup", "box/Pwd1Input", password_) &&
               typeIn("type join password again", "JoinPopup", "box/Pwd2Input", password_) &&
               typeIn("type join email", "JoinPopup", "box/EmailInput", account_ + "@bot.invalid") &&
               tapIn("send join form", "JoinPopup", "box/joinBtn") &&
               await("join answer", StepRunner::kAnswerSeconds, [&] { return ui_.shownPopup("LoginPopup") && !ui_.shownPopup("JoinPopup"); });
    }

    bool signIn() {
        // The next screen depends on the account: the nickname form or the lobby itself. Both end
        // the step, and nickname() sorts out which one came.
        return typeIn("type sign-in id", "LoginPopup", "box/IdInput", account_) &&
               typeIn("type sign-in password", "LoginPopup", "box/PwdInput", password_) &&
               tapIn("send sign-in", "LoginPopup", "box/loginBtn") &&
               await("sign-in answer", kFormSeconds * 2, [&] { return ui_.shownPopup("NickNamePopup") || inLobby(); });
    }

    // Returns at once when the sign-in led straight to the lobby. Outside the social tour the name
    // follows the seed, so seed 7 gives "Bot7" on each run.
    bool nickname() {
        if (inLobby()) return true;
        // The social tour's two players need names of their own, on any server.
        const std::string nick = report_.tour == "social" || app_.options().botPartner ? "Bot" + randomText(6)
                                                                                        : "Bot" + std::to_string(app_.options().seed);
        return typeIn("type nickname", "NickNamePopup", "box/nameInput", nick) &&
               tapIn("send nickname", "NickNamePopup", "box/okBtn") &&
               await("lobby", kFormSeconds * 2, [&] { return inLobby(); });
    }

    // Both must hold: the scene's name alone does not say that Menu::instance is set.
    bool inLobby() const { return ui_.sceneName() == "Menu" && Menu::instance; }

    bool enterRoom() {
        const std::string room = "Room" + std::to_string(app_.options().botRoom);
        // Engine time before which the room button is not tapped again.
        double nextTap = 0;
        // The room buttons answer once the lobby's play templates have loaded: tap until the
        // machine's scene is up. A low-balance question is answered "no" (play anyway).
        return await("enter room", kRoomSeconds, [&] {
            // The scene's name is not enough here either: the step also waits for the three
            // machine objects to exist before play() begins.
            if (ui_.sceneName() == "Game" && Game::instance && WheelPnnel::instance && DropperManager::instance) return true;
            if (ui_.sceneName() != "Menu" || ui_.shownPopup("LoadingPopup") || eng_.time().time() < nextTap) return false;
            // Only an accepted tap starts the two-second pause; a refused one is tried again at
            // the next check.
            if (engine::GameObject* btn = ui_.activeObject(room); btn && ui_.tap(*btn)) nextTap = eng_.time().time() + 2.0;
            return false;
        }, [&] {
            // A box without a cancel button is not the low-balance question, so false is returned
            // and the step fails with the box's text.
            engine::GameObject* cancel = ui_.messageBoxCancel();
            return cancel && ui_.tap(*cancel);
        });
    }

    bool play() {
        PlayDriver::Policy policy;
        policy.spins = app_.options().botSpins;
        policy.gambleCalls = app_.options().botGambleCalls;
        policy.stake = DropperManager::stake(UserMenuData::coinDropType);
        // Seed 0 counts as not set and becomes 1.
        auto driver = std::make_unique<PlayDriver>(eng_, ui_, policy, app_.options().seed ? app_.options().seed : 1u);
        PlayDriver& d = *driver;
        // The hook holds a reference to the local driver, so it has to be removed before this
        // method returns. It does nothing outside the "Game" scene, for example once the driver
        // has left the room.
        steps_.onFrame = [&d, this] {
            if (ui_.sceneName() == "Game") d.frame();
        };
        // Five cycles would give 225 seconds, so the minimum of 240 applies; six give 270.
        const double seconds = std::max(kMinPlaySeconds, kCycleSeconds * policy.spins);
        const bool ok = steps_.waitFor("play", seconds, [&] {
            // Trouble seen by the driver ends the step at once instead of using up the deadline.
            if (!d.trouble().empty()) steps_.fail("play", d.trouble());
            return d.left();
        });
        steps_.onFrame = nullptr;
        // Adds the driver's own state to the failure, but only if the failed step is this one.
        if (!ok && steps_.failedStep() == "play") steps_.explain(d.describe());
        // Copied after a failure as well, so the report shows how far the play got.
        report_.spins = d.spins;
        report_.wins = d.wins;
        report_.gamblesWon = d.gamblesWon;
        report_.gamblesLost = d.gamblesLost;
        report_.drops = d.drops;
        report_.outOfMedals = d.outOfMedals;
        report_.client = d.leftWith();
        return ok;
    }

    bool backInLobby() {
        // One more second of frames runs in the lobby before the next step touches it.
        return await("back in lobby", kRoomSeconds, [&] { return inLobby(); }) && steps_.runFor(1.0);
    }

    // The G-Coin the room paid buys the cheapest fish, prop, badge and background it covers,
    // cheapest first; then the fish goes into the aquarium, the background up, the prop is
    // placed and dragged, the badge worn, and the fish sold. All through the screens.
    bool economy() {
        // The tour waits through steps_ directly, not through await(), so a message box does not
        // end its steps by itself.
        EconomyTour tour(ui_, [this](const std::string& step, double s, const std::function<bool()>& done) {
            return steps_.waitFor(step, s, done);
        });
        struct Pick {
            int kind;  // 0 fish, 1 background, 2 prop, 3 badge
            int code = 0;
            // Below 0 means there is nothing to buy.
            std::int64_t price = -1;
            const char* name;
        };
        // Records with a negative price are passed over, and of equal prices the first in the
        // table wins. Prices of -1, 500 and 300 give the 300 one; a table without a usable price
        // gives a Pick with price -1.
        auto cheapest = [](const auto& table, auto priceOf, int kind, const char* name) {
            Pick p{kind, 0, -1, name};
            for (const auto& [key, rec] : table)
                if (auto v = priceOf(rec); v >= 0 && (p.price < 0 || v < p.price)) p = Pick{kind, key, v, name};
            return p;
        };
        // A fish with an inappCode is given the price -1 here, which keeps it out of the choice.
        std::vector<Pick> picks{
            cheapest(Global::gItemFishData, [](const ItemFishData& r) { return r.inappCode.empty() ? r.buyCoin : -1; }, 0, "fish"),
            cheapest(Global::gPropData, [](const ItemPropData& r) { return r.buyPrice; }, 2, "prop"),
            cheapest(Global::gBadgeData, [](const BadgeData& r) { return r.buyPrice; }, 3, "badge"),
            cheapest(Global::gBGData, [](const ItemBGData& r) { return r.buyPrice; }, 1, "background"),
        };
        // Cheapest first fits the most kinds into the balance. With 1000 G-Coin and prices of 300,
        // 400 and 500 the first two are bought, and the 300 left do not cover the third.
        std::sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.price < b.price; });
        std::set<int> owned;
        for (const Pick& p : picks) {
            // The balance is read again for each pick, because the purchase before it has lowered
            // it.
            if (p.price < 0 || UserMenuData::GCoin < p.price) continue;
            const std::int64_t before = UserMenuData::GCoin;
            if (!(p.kind == 3 ? tour.buyBadge(p.code) : tour.buyItem(p.kind, p.code))) return false;
            // The shown balance must fall by exactly the listed price; any other difference fails
            // the run, even though the purchase itself went through.
            if (before - UserMenuData::GCoin != p.price) {
                steps_.fail("buy " + std::string(p.name), "paid " + std::to_string(before - UserMenuData::GCoin) + ", priced " +
                                                              std::to_string(p.price));
                return false;
            }
            report_.bought.push_back(std::string(p.name) + " " + std::to_string(p.code) + " for " + std::to_string(p.price));
            // The steps below run only for the kinds noted here, so a small balance shortens the
            // tour and does not fail it.
            owned.insert(p.kind);
        }
        // If nothing was affordable, no purchase opened the shop and there may be nothing to
        // close.
        if (ui_.shownPopup("ShopPopup") && !tour.closeShop()) return false;
        std::optional<std::int64_t> fish;
        if (owned.count(0)) {
            // From here on the steps use the key that ownedKey finds for the bought item, not the
            // code it was bought by.
            fish = tour.ownedKey(0);
            if (!fish || !tour.putFishIn(*fish)) return false;
            report_.placed.push_back("fish " + std::to_string(*fish) + " in the aquarium");
        }
        if (owned.count(1)) {
            auto bg = tour.ownedKey(1);
            if (!bg || !tour.useBackground(*bg)) return false;
            report_.placed.push_back("background " + std::to_string(*bg));
        }
        if (owned.count(3)) {
            auto badge = tour.ownedKey(3);
            if (!badge || !tour.wearBadge(*badge)) return false;
            report_.placed.push_back("badge " + std::to_string(*badge) + " worn");
        }
        if (owned.count(2)) {
            auto prop = tour.ownedKey(2);
            if (!prop || !tour.placeAndDragProp(*prop, 0, 80, 60)) return false;
            report_.placed.push_back("prop " + std::to_string(*prop) + " dragged");
        }
        // The sale comes last, once the fish has been through the aquarium step. Its proceeds are
        // reported as the change in both balances and not checked against a price.
        if (fish) {
            const std::int64_t credit = UserMenuData::CCoin, gift = UserMenuData::GCoin;
            if (!tour.sell(0, *fish)) return false;
            report_.sold.push_back("fish " + std::to_string(*fish) + " for " + std::to_string(UserMenuData::CCoin - credit) +
                                   " C-Coin and " + std::to_string(UserMenuData::GCoin - gift) + " G-Coin");
        }
        if (!tour.closeInventory() || !tour.viewCards() || !tour.closeCollection()) return false;
        // Replaces the totals that play() stored, since buying and selling have changed them;
        // askServer then fetches the server's side.
        report_.client = BotTotals{UserMenuData::CCoin, UserMenuData::spinCount, UserMenuData::GCoin};
        return true;
    }

    // One enciphered request whose answer `read` takes; false when no answer came in time.
    bool ask(const std::string& step, const char* endpoint, nlohmann::json table,
             std::function<void(const std::string& code, const nlohmann::json& answer)> read) {
        // Turns the callback into a step by waiting for this flag. The answer's code is not judged
        // here; `read` receives it along with the answer.
        bool answered = false;
        eng_.routines().startUnowned(WebManager::call(
            endpoint, std::move(table),
            [&answered, read](const std::string& code, const nlohmann::json& answer) {
                answered = true;
                read(code, answer);
            },
            WebManager::IGNORE_SAME_USER));
        return steps_.waitFor(step, kQuerySeconds, [&] { return answered; });
    }

    // The id goes out as text. askServer builds its own request because that endpoint takes the id
    // under "uid".
    nlohmann::json signInKeys() const { return {{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}}; }

    // The server's gift box and giveaway entries for this player: ("giftcnt", "givewaywait").
    bool serverCounts(const std::string& step, std::int64_t& gifts, std::string& waiting) {
        // An answer without "giftcnt" gives -1, a count no real gift box has, so it cannot pass
        // for an empty one.
        return ask(step, WebManager::WEB_API_GET_SMS_GIFT_CNT, signInKeys(), [&](const std::string&, const nlohmann::json& a) {
            gifts = number(a, "giftcnt").value_or(-1);
            waiting = AnswerValues::textOf(a, "givewaywait");
        });
    }

    void check(const std::string& step, const std::string& client, const std::string& server,
               const std::optional<std::string>& expected = std::nullopt) {
        // A mismatch is recorded and printed but does not stop the tour, so one run shows the
        // result of every check it reaches.
        report_.checks.push_back({step, client, server, expected});
        // One line per check, whatever the figures hold (a gift's text has line breaks).
        auto oneLine = [](std::string t) {
            for (char& c : t)
                if (c == '\n') c = '/';
            return t;
        };
        std::fprintf(stderr, "%s tour: %-36s client %-12s server %-12s %s\n", report_.tour.c_str(), step.c_str(), oneLine(client).c_str(),
                     oneLine(server).c_str(), report_.checks.back().match() ? "ok" : "MISMATCH");
    }

    // A coin pack from the shop through the store's sheet, then one giveaway entry, each
    // figure the client shows set beside the one the server stored.
    bool store() {
        StoreTour tour(ui_, [this](const std::string& step, double s, const std::function<bool()>& done) {
            return steps_.waitFor(step, s, done);
        });
        IAPManager* iap = IAPManager::instance;
        // Also ends when inappOkInit is false, so a store that is not set up is reported at once
        // below and not after the whole deadline.
        if (!steps_.waitFor("store set-up", kFormSeconds, [&] { return iap && (iap->m_StoreController || !iap->inappOkInit); }))
            return false;
        if (!iap->m_StoreController) {
            steps_.fail("store set-up", "the store is not set up (give the store's public key with --store-key)");
            return false;
        }
        // The second figure is the size of the client's own product table, not something asked of
        // the server at this point.
        check("store products", std::to_string(iap->m_List_Product.size()), std::to_string(Global::gInAppData.size()));

        std::int64_t giftsBefore = 0, gifts = 0;
        std::string waiting;
        // The gift box is counted on both sides of the purchase, because the difference shows what
        // this purchase added whatever was there before: 2 before and 3 after give the expected 1.
        if (!serverCounts("gift box before", giftsBefore, waiting) || !tour.buyPack(0) || !tour.closeShop() ||
            !serverCounts("gift box after", gifts, waiting))
            return false;
        check("pack in the gift box", std::to_string(UserMenuData::giftSmsCount), std::to_string(gifts));
        check("gifts the purchase added", "1", std::to_string(gifts - giftsBefore));
        // The consume follows the answer: give it a moment, then ask the store what it holds.
        std::optional<std::size_t> unconsumed;
        if (!steps_.runFor(1.0)) return false;
        // The optional separates "no answer yet" from an answer with an empty list, which is the
        // result hoped for here.
        iap->m_StoreController->pendingPurchases([&](std::vector<StorePurchase> list) { unconsumed = list.size(); });
        if (!steps_.waitFor("store purchases", kQuerySeconds, [&] { return unconsumed.has_value(); })) return false;
        check("purchases left unconsumed", "0", std::to_string(*unconsumed));

        bool refused = false;
        if (Global::openGiveway) {
            // `refused` is set by the tour. An entry turned down for lack of G-Coin is still a
            // valid outcome; the check then expects the server to hold no waiting entry.
            if (!tour.enterGiveaway(0, 1, refused) || !tour.closeGiveaway() || !serverCounts("giveaway entries", gifts, waiting))
                return false;
            check(refused ? "giveaway (short of G-Coin)" : "giveaway entry waiting", refused ? "0" : "1", waiting);
        }
        report_.client = BotTotals{UserMenuData::CCoin, UserMenuData::spinCount, UserMenuData::GCoin};
        return true;
    }

    // The server's aquarium against the lobby's: the fish swimming and each prop's place.
    bool aquarium() {
        bool answered = false;
        eng_.routines().startUnowned(WebManager::call(
            WebManager::WEB_API_GET_ITEM_USE_INFO, {{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}},
            [this, &answered](const std::string& code, const nlohmann::json& answer) {
                answered = true;
                // Any other code leaves aquariumMatch as it was, while the step itself still
                // counts as answered.
                if (code != "S0") return;
                bool same = LobbyFishManager::instance && answer.contains("fish") &&
                            static_cast<int>(answer["fish"].size()) == LobbyFishManager::instance->getCountFish();
                // A missing "prop" list counts as empty, and then the fish count alone decides.
                for (const auto& p : answer.value("prop", nlohmann::json::array())) {
                    auto key = AnswerValues::int64Of(p, "key");
                    auto idx = AnswerValues::int32Of(p, "idx");
                    auto layer = AnswerValues::int32Of(p, "layer");
                    PropManager* pm = PropManager::instance;
                    // Each stored prop must exist in the scene under its layer's object, by the
                    // name made from its key and idx. A missing field or layer leaves the pointer
                    // null and the result false.
                    engine::GameObject* parent = pm && layer ? pm->layerObject(static_cast<std::uint8_t>(*layer)) : nullptr;
                    engine::GameObject* prop = parent && key && idx ? parent->findChild(PropItem::propName(*key, *idx)) : nullptr;
                    // The position arrives as text. A missing one becomes NaN, which fails the
                    // comparison below, so it cannot pass as 0. The tolerance of 0.01 allows for
                    // rounding on the way through text.
                    const float x = std::strtof(p.value("posx", std::string("nan")).c_str(), nullptr);
                    same = same && prop && std::abs(prop->transform().localPosition().x - x) < 0.01f;
                }
                report_.aquariumMatch = same;
            },
            WebManager::IGNORE_SAME_USER));
        return steps_.waitFor("server aquarium", kQuerySeconds, [&] { return answered; });
    }

    // The stored balances, through the same enciphered request the title makes.
    bool askServer() {
        bool answered = false;
        // The login key is the one already in use, so this call needs no sign-in grant.
        nlohmann::json request{{"uid", UserMenuData::uniqId}, {"loginkey", Global::gLoginKey}, {"market", "google"}};
        eng_.routines().startUnowned(WebManager::call(
            WebManager::WEB_API_GET_USERINFO, std::move(request),
            [this, &answered](const std::string& code, const nlohmann::json& answer) {
                answered = true;
                if (code != "S0") {
                    steps_.fail("server totals", "the server answered " + code);
                    return;
                }
                auto medal = number(answer, "medal"), spin = number(answer, "spin"), gift = number(answer, "gift");
                // The server's totals are set only when all three figures are there, so a partial
                // answer is not compared.
                if (medal && spin && gift) report_.server = BotTotals{*medal, *spin, *gift};
                else steps_.fail("server totals", "the answer lacks medal, spin or gift");
            },
            WebManager::IGNORE_SAME_USER));
        // The callback can fail the step and still set `answered`, so the failure is tested as
        // well.
        return steps_.waitFor("server totals", kQuerySeconds, [&] { return answered; }) && !steps_.failed();
    }

    bool quit() {
        return steps_.waitFor("quit", kFormSeconds, [&] {
            if (eng_.quitRequested()) return true;
            if (ui_.shownPopup("MessageBox")) {
                // Only the quit question is confirmed. Another box is left alone, and if it stays
                // up the step runs into its deadline.
                if (ui_.messageBoxText() != Global::localize("APP_QUITMSS")) return false;
                engine::GameObject* ok = ui_.messageBoxOk();
                if (ok) ui_.tap(*ok);
                return false;
            }
            // Tapped whenever no box is up, until the quit question appears or the engine reports
            // the request.
            if (engine::GameObject* exit = ui_.activeObject("ExitBtn")) ui_.tap(*exit);
            return false;
        });
    }

    ClientApp& app_;
    // Must stay ahead of ui_ and steps_, whose constructors take it: members are built in the
    // order they are declared.
    engine::Engine& eng_;
    UiDriver ui_;
    BotReport& report_;
    StepRunner steps_;
    std::string account_;
    std::string password_;
};

// 3 calls give "gamble:3"; 0 or less gives "take".
std::string policyText(int gambleCalls) { return gambleCalls > 0 ? "gamble:" + std::to_string(gambleCalls) : "take"; }

}  // namespace

Bot::Bot(ClientApp& app) : app_(app) {
    report_.room = app.options().botRoom;
    report_.policy = policyText(app.options().botGambleCalls);
}

int Bot::run() {
    if (app_.options().botTour == "social") {
        // The partner reports to its leader only; the leader prints the one line.
        if (app_.options().botPartner) return Session(app_, report_).runSocialPartner() ? 0 : 1;
        // The session is a temporary, so it is gone before the report is printed; report_ belongs
        // to Bot and stays.
        Session(app_, report_).runSocialLead();
        std::printf("%s\n", report_.jsonLine().c_str());
        std::fflush(stdout);
        return report_.exitCode();
    }
    if (app_.options().botTour == "rewards") {
        const nlohmann::json tour = Session(app_, report_).runRewardsTour();
        std::printf("%s\n", tour.dump().c_str());
        std::fflush(stdout);
        // The rewards tour has its own JSON and its own verdict, so report_ is neither printed nor
        // asked for the exit code.
        return tour["ok"].get<bool>() ? 0 : 1;
    }
    Session(app_, report_).run();
    std::printf("%s\n", report_.jsonLine().c_str());
    std::fflush(stdout);
    // Said only when no step failed: after a failure the totals may be incomplete, and the failed
    // step is the better explanation.
    if (report_.failedStep.empty() && !report_.totalsMatch())
        std::fprintf(stderr, "bot: the client's totals differ from the server's\n");
    return report_.exitCode();
}
