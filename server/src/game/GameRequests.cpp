// The game server's answers to each request type.
#include <ctime>

#include "core/Log.h"
#include "game/CycleHistory.h"
#include "game/GameConnection.h"
#include "game/GameServer.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"

namespace server {

namespace {

template <class Answer>
bool reply(GameConnection& conn, const Answer& a) {
    GameMessages::MessageBuffer out;
    if (!GameMessages::buildAnswer(out, a)) return false;
    conn.send(out);
    return true;
}

CycleHistory::Balances balancesOf(const Player& p) { return {p.spin, p.medal, p.gift}; }

}  // namespace

bool GameServer::requireKey(GameConnection& conn, const std::string& key) {
    std::int64_t player = conn.player.load();
    conn.setLoginKey(key);
    if (player > 0 && store_.keyMatches(player, key)) return true;
    GameMessages::MessageBuffer same;
    GameMessages::buildSameUser(same);
    conn.send(same);
    BW_LOG_INFO("game connection ", conn.peer(), ": login key not current for player ", player, ": closed");
    return false;
}

bool GameServer::handle(GameConnection& conn, GameMessages::Bytes message, Rng& rng) {
    auto request = GameMessages::decodeRequest(message);
    if (!request) {
        BW_LOG_WARN("game connection ", conn.peer(), ": message too short or of unknown type: closed");
        return false;
    }
    using namespace GameMessages;
    const ClientRequest& r = *request;
    if (r.type == PING) return true;
    if (r.type == GET_USERDATA) {
        // The request carries no key: it is answered only for a player signed in through the
        // web API, and only to the address that signed in; anything else is refused as an
        // unknown player is, so ids and balances cannot be read by trying them.
        auto p = store_.get(r.uniqId);
        if (!p || p->loginKey.empty() || store_.loginAddress(r.uniqId) != conn.address()) {
            BW_LOG_WARN("game connection ", conn.peer(), ": user data for unknown or signed-out player ", r.uniqId, ": closed");
            return false;
        }
        conn.player = r.uniqId;
        // The connection belongs to the key current now: a notice of this key (it may arrive
        // late from another process) leaves it open, a newer one closes it.
        conn.setLoginKey(p->loginKey);
        // This process holds the player now: a cycle left open elsewhere is ours to settle.
        store_.claimCycle(r.uniqId);
        conn.room = r.coinDropType <= 3 ? r.coinDropType : 0;
        UserDataAnswer a;
        a.spinCount = p->spin;
        a.medals = p->medal;
        a.gift = p->gift;
        a.background = static_cast<std::uint8_t>(p->background);
        a.dayNight = static_cast<std::uint8_t>(p->dayNight);
        return reply(conn, a);
    }
    if (!requireKey(conn, r.loginKey)) return false;
    const std::int64_t player = conn.player.load();
    const int room = conn.room.load();

    switch (r.type) {
        case MEDAL_DROP_START: {
            GameRules::Drop d = rules_.drawDrop(room, rng);
            auto medals = store_.startDrop(player, GameRules::stakeOf(room), d.belt, d.gift, d.spin);
            if (!medals) return true;  // short of medals: no drop
            DropStartAnswer a;
            a.beltType = d.belt;
            a.beltMoney = d.money;
            a.medals = *medals;
            history_->drop(player, d.belt, d.money);
            return reply(conn, a);
        }
        case MEDAL_DROP_FINISH: {
            auto credits = store_.finishDrop(player);
            if (!credits) return true;  // no drop waiting for its belt
            DropFinishAnswer a;
            a.gift = credits->first;
            a.spinCount = credits->second;
            return reply(conn, a);
        }
        case WHEEL_SPIN: {
            GameRules::Spin s = rules_.drawSpin(room, rng);
            const std::int64_t stake = GameRules::stakeOf(room);
            const auto now = static_cast<std::int64_t>(std::time(nullptr));
            // The change and its history row in one writer operation: one commit to wait for.
            auto left = store_.writes().run([&](Database& db) {
                auto left = store_.spin(db, player, stake, s.win, s.rich);
                if (!left) return left;  // not enough spin credits
                s.answer.spinCount = left->spin;
                s.answer.userGift = left->gift;
                const CycleHistory::Balances after{left->spin, left->medal, left->gift};
                const CycleHistory::Balances before{left->spin + stake, left->medal, left->gift - left->settled};
                history_->spin(db, player, room, stake, s.answer, before, after, now);
                return left;
            });
            if (!left) return true;
            conn.spinWon = s.win > 0;
            reply(conn, s.answer);
            if (left->unclaimedRich) {
                auto [type, number] = rules_.drawRichCard(rng);
                store_.addCard(player, type, number);
            }
            if (s.win >= config_.bigWinNotice) {
                if (auto p = store_.get(player)) broadcastNotice(line4Text(p->nick, s.win));
            }
            if (auto ev = rules_.drawSceneEvent(rng)) {
                store_.setScene(player, ev->background, ev->dayNight);
                reply(conn, *ev);
            }
            return true;
        }
        case WUP: {
            if (r.bigOrSmall != 1 && r.bigOrSmall != 2) return true;
            auto out = store_.doubleUp(player, [&](int rightSoFar) {
                GameRules::Card card = rules_.drawWup(r.bigOrSmall, rightSoFar, rng);
                return std::make_pair(card.right, card.card);
            });
            if (!out.valid) return true;  // nothing to gamble
            history_->gamble(player, r.bigOrSmall, out.card, out.right, out.win);
            if (out.taken)  // the fifth right call pays by itself
                if (auto p = store_.get(player)) history_->take(player, out.win, balancesOf(*p));
            WUPResultAnswer a;
            a.cardIdx = static_cast<std::uint8_t>(out.card);
            a.result = out.right ? 1 : 0;
            return reply(conn, a);
        }
        case TAKE: {
            TakeAnswer a;
            // The credit and the cycle's record of it commit together (in one statement where
            // the store can).
            a.gift = store_.take(
                player,
                [&](Database& db, const PlayerStore::Taken& t) {
                    if (t.paid > 0 && !t.cycleRecorded) history_->take(db, player, t.paid, {t.spin, t.medal, t.gift});
                },
                conn.spinWon.exchange(false), true);
            return reply(conn, a);
        }
        case RICH: {
            auto [type, number] = rules_.drawRichCard(rng);
            if (!store_.richCard(player, type, number)) return true;  // no bonus was granted
            history_->richCard(player, type, number);
            RichAnswer a;
            a.cardType = static_cast<std::uint8_t>(type);
            a.cardNum = static_cast<std::uint8_t>(number);
            return reply(conn, a);
        }
        case SERVER_MESSAGE:
            // Players do not broadcast free text; big wins are announced by the server itself.
            return true;
        default:
            return true;
    }
}

void GameServer::onClosed(GameConnection& conn, Rng& rng) {
    std::int64_t player = conn.player.load();
    if (player <= 0) return;
    {
        // A reconnect may already be playing on another connection: leave its cycle alone.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, c] : connections_)
            if (id != conn.id() && c->player.load() == player && !c->closed()) return;
    }
    // A granted drop or an untaken win is settled in the player's favour, unless the player
    // resumed on another process, which holds the cycle now.
    if (!store_.settle(player)) return;
    if (store_.pending(player).rich) {
        auto [type, number] = rules_.drawRichCard(rng);
        store_.richCard(player, type, number);
    }
}

void GameServer::settleOrphans() {
    std::lock_guard<std::mutex> lock(orphanMutex_);
    Rng rng(seed_ ^ 0x5E771Eull ^ static_cast<std::uint64_t>(++orphanRounds_));
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (const PlayerStore::OpenCycle& cycle : store_.orphanedCycles(now, config_.processLeaseSeconds)) {
        // Guarded by the owner: a player who meanwhile resumed on a live process keeps its cycle.
        if (!store_.settleIfOwnedBy(cycle.player, cycle.owner)) continue;
        if (store_.pending(cycle.player).rich) {
            auto [type, number] = rules_.drawRichCard(rng);
            store_.richCard(cycle.player, type, number);
        }
        BW_LOG_INFO("player ", cycle.player, ": cycle left open by an ended run settled");
    }
}

}  // namespace server
