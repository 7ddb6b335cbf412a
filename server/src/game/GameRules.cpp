/*
 * Turns the machine tables into odds once, in the constructor, then draws outcomes from them.
 * Construction scores every stop combination, sorts them into winners and losers, and solves one
 * mixing weight from the return the belts leave for the spins to pay. A spin then picks a
 * combination number, decodes it into stops, scores those stops for the answer, and adds the event
 * and rich flag without changing the win. The draw methods are const and take their randomness
 * from the caller's generator; the tables are held by reference and must outlive the object.
 */
#include "game/GameRules.h"

#include <algorithm>

#include "core/Log.h"
#include "core/ScoreLines.h"

namespace server {

namespace {

// Belt prizes per 100 medals of stake: what the belt shows, gift coins and spin credits.
struct BeltPrize {
    int belt;
    double weight;
    std::int64_t gift;  // per 100 of stake
    std::int64_t spin;  // per 100 of stake
};
// An entry's position must equal its belt number, because the constructor and drawDrop look prizes
// up by that number. With all six belts present the weights sum to 1, and a staked medal returns
// 0.10*0.10 + 0.12*0.50 + 0.23*1.00 = 0.30 in gifts and 0.35*1 + 0.15*3 = 0.80 in spin credits.
constexpr std::array<BeltPrize, 6> kBeltPrizes = {{
    {0, 0.05, 0, 0},    // BeltX: nothing
    {1, 0.35, 0, 100},  // BeltSpin: one spin
    {2, 0.15, 0, 300},  // BeltDrug: three spins
    {3, 0.10, 10, 0},   // Belt10
    {4, 0.12, 50, 0},   // Belt50
    {5, 0.23, 100, 0},  // Belt100
}};

constexpr double kEventChance = 0.05;
constexpr double kRichOkChance = 0.03;
constexpr double kRichFaultChance = 0.02;
constexpr double kSceneEventChance = 0.04;

double uniform01(Rng& rng) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

}  // namespace

std::int64_t GameRules::stakeOf(int room) {
    switch (room) {
        case 1: return 500;
        case 2: return 1000;
        case 3: return 10000;
        default: return 100;
    }
}

GameRules::GameRules(const MachineTables& tables, double rtp) : tables_(tables) {
    // Fixes the wheel order: index i means the same wheel in wheelKeys_, rings_ and every array of
    // stops. The table must hold at least four wheels.
    for (std::size_t i = 0; i < 4; ++i) {
        wheelKeys_[i] = tables.wheels.entryAt(i).first;
        rings_[i] = static_cast<int>(tables.wheels.entryAt(i).second.wdImg.size());
    }

    // Belts: only the types the conveyor carries.
    double weightSum = 0;
    for (const BeltPrize& b : kBeltPrizes) {
        bool present = tables.belts.empty() || std::find(tables.belts.begin(), tables.belts.end(), b.belt) != tables.belts.end();
        if (!present) continue;
        belts_.push_back(b.belt);
        beltWeights_.push_back(b.weight);
        weightSum += b.weight;
    }
    // With no known belt on the conveyor, each drop shows belt 0 and pays nothing; the weight of 1
    // also keeps the divisions below away from zero.
    if (belts_.empty()) {
        belts_.push_back(0);
        beltWeights_.push_back(1.0);
        weightSum = 1.0;
    }
    // Dividing by the sum gives the same odds as drawDrop, whose distribution normalises the
    // weights itself. Without belt 5 the sum is 0.77, so the spin rate rises from 0.80 to about
    // 1.04.
    for (std::size_t i = 0; i < belts_.size(); ++i) {
        const BeltPrize& b = kBeltPrizes[static_cast<std::size_t>(belts_[i])];
        dropGift_ += beltWeights_[i] / weightSum * static_cast<double>(b.gift) / 100.0;
        dropSpin_ += beltWeights_[i] / weightSum * static_cast<double>(b.spin) / 100.0;
    }

    // Every stop combination's score, memoised per row of four pictures.
    const std::size_t total = static_cast<std::size_t>(rings_[0]) * rings_[1] * rings_[2] * rings_[3];
    scores_.assign(total, 0);
    // Four pictures of 4 bits each index 65536 slots; adding 1 maps picture -1 to 0, so -1 to 14
    // stay distinct. A slot of -1 means not scored yet, which cannot clash with a result because
    // scores are clamped to 0 or more. Sharing slots between rows and stops relies on a row's
    // score depending on its pictures alone.
    std::vector<std::int64_t> rowMemo(1u << 16, -1);
    auto rowKey = [](const ScoreLines::Grid& g, int pos) {
        std::uint32_t key = 0;
        for (int k = 0; k < 4; ++k) key = key * 16 + static_cast<std::uint32_t>((g[static_cast<std::size_t>(pos + k)] + 1) & 15);
        return key;
    };
    long double sum = 0, winSum = 0;
    for (std::size_t c = 0; c < total; ++c) {
        auto stops = decode(c);
        std::vector<int> wheel(wheelKeys_.begin(), wheelKeys_.end()), reel(stops.begin(), stops.end());
        auto grid = ScoreLines::pictureGrid(tables.wheels, wheel, reel);
        std::int64_t score = 0;
        for (int row = 0; row < 3 && grid; ++row) {
            auto key = rowKey(*grid, row * 4);
            if (rowMemo[key] < 0) {
                auto m = ScoreLines::makeLineAnimationIndex(*grid, row * 4, reel, rings_, tables.board, tables.list);
                rowMemo[key] = std::max<std::int64_t>(0, ScoreLines::rowScore(m));
            }
            score += rowMemo[key];
        }
        scores_[c] = score;
        sum += score;
        if (score > 0) {
            winners_.push_back(static_cast<std::uint32_t>(c));
            winSum += score;
        } else {
            losers_.push_back(static_cast<std::uint32_t>(c));
        }
    }
    naturalReturn_ = total ? static_cast<double>(sum / total) / 100.0 : 0.0;
    winnersReturn_ = winners_.empty() ? 0.0 : static_cast<double>(winSum / winners_.size()) / 100.0;

    // G-Coin per medal = dropGift + dropSpin * spinReturn; solve for the spin return.
    spinTarget_ = dropSpin_ > 0 ? std::max(0.0, (rtp - dropGift_) / dropSpin_) : 0.0;
    // With all belts present and a setting of 0.95, the spin target is (0.95 - 0.30) / 0.80 =
    // 0.8125. The branches below find the share of uniform draws that gives this average.
    if (winners_.empty()) {
        pUniform_ = 1.0;
        BW_LOG_WARN("no stop combination wins: the machine pays nothing");
    } else if (naturalReturn_ >= spinTarget_) {
        mixWithWinners_ = false;
        // Losers pay 0, so the average is p * natural. A natural return of 1.25 and a target of
        // 0.8125 give p = 0.65.
        pUniform_ = naturalReturn_ > 0 ? spinTarget_ / naturalReturn_ : 1.0;
    } else if (winnersReturn_ > spinTarget_) {
        mixWithWinners_ = true;
        // Solves p * natural + (1 - p) * winners = target. With natural 0.5, winners 3.0 and
        // target 0.8125, p = 2.1875 / 2.5 = 0.875.
        pUniform_ = (winnersReturn_ - spinTarget_) / (winnersReturn_ - naturalReturn_);
    } else {
        mixWithWinners_ = true;
        // Even drawing winners alone cannot exceed the target, so the uniform draw is dropped and
        // every spin comes from the winners.
        pUniform_ = 0.0;
        BW_LOG_WARN("return to player ", rtp, " is above what the tables can pay");
    }

    // Events: a change entry names its event master by nType; the event option that
    // points at that master becomes evtChgOpt. Entry 0 is never restored.
    for (std::size_t k = 0; k < tables.eventChange.size(); ++k) {
        const EventChangeFileInfo& e = tables.eventChange[k];
        if (e.nChangeIndex.empty()) continue;
        for (const EventOption& opt : tables.eventOpt) {
            if (opt.nEvent != e.nType) continue;
            const EventMaster* m = tables.eventMaster.find(opt.nEvent);
            if (!m) continue;
            bool valid = m->emName == "SPIN" || m->emName == "DRAGON" || m->emName == "SUBMARINE" || m->emName == "BOMB";
            if (!valid) continue;
            events_.push_back(EventChoice{static_cast<int>(k), opt.nIndex, m->emName != "SPIN" && k >= 1});
            // The first usable option wins, so a change entry yields at most one choice.
            break;
        }
    }
}

// Reads the combination number as mixed-radix digits, the last wheel changing fastest. With rings
// of 20, combination 425 gives stops 0, 1, 1, 5. The constructor's scores, winners and losers use
// the same numbering.
std::array<int, 4> GameRules::decode(std::size_t combo) const {
    std::array<int, 4> stops{};
    for (int i = 3; i >= 0; --i) {
        stops[static_cast<std::size_t>(i)] = static_cast<int>(combo % static_cast<std::size_t>(rings_[static_cast<std::size_t>(i)]));
        combo /= static_cast<std::size_t>(rings_[static_cast<std::size_t>(i)]);
    }
    return stops;
}

std::int64_t GameRules::comboScore(std::size_t combo) const { return scores_[combo]; }

GameRules::Drop GameRules::drawDrop(int room, Rng& rng) const {
    std::discrete_distribution<std::size_t> pick(beltWeights_.begin(), beltWeights_.end());
    const BeltPrize& b = kBeltPrizes[static_cast<std::size_t>(belts_[pick(rng)])];
    const std::int64_t stake = stakeOf(room);
    Drop d;
    d.belt = b.belt;
    // Prizes scale with the stake: belt 4 in room 1 gives 50 * 500 / 100 = 250 gift coins. Every
    // stake is a multiple of 100, so the division loses nothing.
    d.gift = b.gift * stake / 100;
    d.spin = b.spin * stake / 100;
    d.money = d.gift > 0 ? d.gift : d.spin;
    return d;
}

GameRules::Spin GameRules::evaluate(const std::array<int, 4>& stops, int room) const {
    Spin s;
    auto& a = s.answer;
    for (std::size_t i = 0; i < 4; ++i) {
        a.wheel[i] = wheelKeys_[i];
        a.reel[i] = stops[i];
    }
    std::vector<int> wheel(wheelKeys_.begin(), wheelKeys_.end()), reel(stops.begin(), stops.end());
    auto grid = ScoreLines::pictureGrid(tables_.wheels, wheel, reel);
    std::int64_t score = 0;
    for (int row = 0; row < 3 && grid; ++row) {
        auto m = ScoreLines::makeLineAnimationIndex(*grid, row * 4, reel, rings_, tables_.board, tables_.list);
        std::int64_t rs = std::max<std::int64_t>(0, ScoreLines::rowScore(m));
        a.lines[static_cast<std::size_t>(row)] = rs > 0 ? 1 : 0;  // wire order: lower, centre, upper
        score += rs;
    }
    // Table scores are per 100 credits, so a score of 150 in room 2 wins 150 * 1000 / 100 = 1500.
    // Without a picture grid the score stays 0.
    s.win = score * stakeOf(room) / 100;
    a.resultScore = s.win;
    a.evtChgInfo = -1;
    a.evtChgOpt = 0;
    return s;
}

void GameRules::chooseEvent(Spin& spin, Rng& rng) const {
    if (events_.empty()) return;
    std::vector<int> wheel(spin.answer.wheel.begin(), spin.answer.wheel.end());
    std::vector<int> reel(spin.answer.reel.begin(), spin.answer.reel.end());
    auto grid = ScoreLines::pictureGrid(tables_.wheels, wheel, reel);
    if (!grid) return;
    // A missile event restores its cells to the origin pictures (-1: the true picture), so
    // it may only follow stops that really show those pictures; such a spin gets it often.
    std::vector<const EventChoice*> restoring, spinning;
    for (const EventChoice& c : events_) {
        if (!c.restores) {
            spinning.push_back(&c);
            continue;
        }
        const EventChangeFileInfo& e = tables_.eventChange[static_cast<std::size_t>(c.change)];
        bool fits = true;
        for (std::size_t j = 0; j < e.nChangeIndex.size() && fits; ++j) {
            int cell = e.nChangeIndex[j];
            int origin = j < e.nOriginItem.size() ? e.nOriginItem[j] : -1;
            // Cells index the grid of three rows by four wheels, so anything outside 0 to 11 rules
            // the event out. A missing or negative origin accepts any picture.
            fits = cell >= 0 && cell <= 11 && (origin < 0 || (*grid)[static_cast<std::size_t>(cell)] == origin);
        }
        if (fits) restoring.push_back(&c);
    }
    const EventChoice* pick = nullptr;
    // If this even chance fails, the spinning events still get their turn, so with both kinds
    // available a spinning one follows in 0.5 * 0.05 = 2.5% of spins.
    if (!restoring.empty() && uniform01(rng) < 0.5) {
        pick = restoring[std::uniform_int_distribution<std::size_t>(0, restoring.size() - 1)(rng)];
    } else if (!spinning.empty() && uniform01(rng) < kEventChance) {
        pick = spinning[std::uniform_int_distribution<std::size_t>(0, spinning.size() - 1)(rng)];
    }
    if (!pick) return;
    spin.answer.evtChgInfo = pick->change;
    spin.answer.evtChgOpt = pick->option;
}

GameRules::Spin GameRules::drawSpin(int room, Rng& rng) const {
    const std::vector<std::uint32_t>* pool = nullptr;
    // An empty pool falls back to the uniform draw, since a pick from it would have no valid
    // index.
    if (uniform01(rng) < pUniform_ || (mixWithWinners_ ? winners_.empty() : losers_.empty())) {
        pool = nullptr;
    } else {
        pool = mixWithWinners_ ? &winners_ : &losers_;
    }
    std::size_t combo;
    if (pool) {
        combo = (*pool)[std::uniform_int_distribution<std::size_t>(0, pool->size() - 1)(rng)];
    } else {
        combo = std::uniform_int_distribution<std::size_t>(0, scores_.size() - 1)(rng);
    }
    Spin s = evaluate(decode(combo), room);
    chooseEvent(s, rng);
    // The rich card is granted on winning spins only. The second chance covers losing spins and
    // wins that missed the first, so a win gets flag 2 in 0.97 * 0.02 = 1.94% of cases; that flag
    // leaves s.rich false, so no card is granted.
    if (s.win > 0 && uniform01(rng) < kRichOkChance) {
        s.answer.richFlag = 1;
        s.rich = true;
    } else if (uniform01(rng) < kRichFaultChance) {
        s.answer.richFlag = 2;
    }
    if (!tables_.cycleOpt.empty())
        s.answer.cycleIdx = tables_.cycleOpt[std::uniform_int_distribution<std::size_t>(0, tables_.cycleOpt.size() - 1)(rng)].nIndex;
    return s;
}

double GameRules::wupRightChance(int rightSoFar) {
    if (rightSoFar < kWupCalls - 1) return 0.5;
    // Four right calls have made the win 16 times the stake; 0.32 * 50 = 16 keeps the last call's
    // expected value equal to what it risks.
    return double(1 << (kWupCalls - 1)) / double(kWupJackpot);  // 16 / 50
}

GameRules::Card GameRules::drawWup(int call, int rightSoFar, Rng& rng) const {
    if (rightSoFar < kWupCalls - 1) {
        int card = std::uniform_int_distribution<int>(1, 12)(rng);
        // Draws of 7 to 12 become 8 to 13, leaving each half six equally likely cards.
        if (card >= 7) ++card;  // 7 is never dealt: six small and six big cards
        bool big = card >= 8;
        return Card{card, (call == 1 && big) || (call == 2 && !big)};
    }
    // The jackpot call: right or wrong is drawn first, then a card of the matching half.
    const bool right = uniform01(rng) < wupRightChance(rightSoFar);
    // The card is big when a big call is right or a small call is wrong. A wrong small call with
    // face 3 therefore deals 10.
    const bool big = (call == 1) == right;
    const int face = std::uniform_int_distribution<int>(1, 6)(rng);
    return Card{big ? face + 7 : face, right};
}

std::pair<int, int> GameRules::drawRichCard(Rng& rng) const {
    return {std::uniform_int_distribution<int>(0, 3)(rng), std::uniform_int_distribution<int>(1, 13)(rng)};
}

std::optional<GameMessages::WheelEventAnswer> GameRules::drawSceneEvent(Rng& rng) const {
    // Overall, kinds 9 and 10 each come up in 0.04 * 0.1 = 0.4% of calls and kind 8 in the
    // remaining 3.2%.
    if (uniform01(rng) >= kSceneEventChance) return std::nullopt;
    GameMessages::WheelEventAnswer e;
    double kind = uniform01(rng);
    if (kind < 0.1) {
        e.eventKind = 9;  // shark
        e.previewKind = 9;
    } else if (kind < 0.2) {
        e.eventKind = 10;  // dolphin
        e.previewKind = 10;
    } else {
        e.eventKind = 8;  // preview creature
        e.previewKind = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(6, 12)(rng));
    }
    e.background = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 3)(rng));
    e.dayNight = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 2)(rng));
    return e;
}

}  // namespace server
