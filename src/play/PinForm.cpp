/*
 * Turns the scene's four pin lists into static tables of column x and row y, and translates pin
 * tags and names into indices for them. awake() fills the tables before it publishes instance, so
 * whoever finds the board finds them filled. The tables belong to the class, not to one board: the
 * last setupBoard() wins.
 */
#include "play/PinForm.h"

#include <array>
#include <string>

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

PinForm* PinForm::instance = nullptr;
std::vector<float> PinForm::pinXpos;
float PinForm::pinYpos[PinForm::kRows] = {0, 0, 0, 0};

int PinForm::rowOfTag(std::string_view tag) {
    static constexpr std::array<std::string_view, kRows> tags{"PinLine1", "PinLine2", "PinLine3", "PinLine4"};
    for (int i = 0; i < kRows; ++i)
        if (tag == tags[i]) return i;
    return 0;
}

int PinForm::columnOf(std::string_view name, bool evenRow) {
    struct Entry {
        std::string_view a, b;
        int even, odd;
    };
    static constexpr std::array<Entry, 7> table{{
        {"PinL", "Pin4L", 0, 1},
        {"PinLL", "Pin4LL", 2, 3},
        {"Pin3", "Pin4_3", 4, 5},
        {"Pin4", "Pin4_4", 6, 7},
        {"Pin5", "Pin4_5", 8, 9},
        {"PinRR", "Pin4RR", 10, 9},
        {"PinR", "Pin4R", 12, 11},
    }};
    // The row's parity picks one of the two columns: "Pin3" is column 4 in an even row and 5 in an
    // odd one.
    for (const auto& e : table)
        if (name == e.a || name == e.b) return evenRow ? e.even : e.odd;
    return evenRow ? 0 : 1;
}

const std::vector<engine::Transform*>& PinForm::row(int index) const {
    switch (index) {
        case 0: return pinLin1;
        case 1: return pinLin2;
        case 2: return pinLin3;
        default: return pinLin4;
    }
}

void PinForm::setupBoard() {
    // Seven even and six odd pins give 13 slots. Pin k of row 2 fills slot 2k and pin k of row 1
    // slot 2k + 1, so k = 3 gives slots 6 and 7.
    pinXpos.assign(pinLin1.size() + pinLin2.size(), 0.f);
    for (std::size_t k = 0; k < pinLin2.size(); ++k)
        if (2 * k < pinXpos.size()) pinXpos[2 * k] = pinLin2[k]->position().x;
    for (std::size_t k = 0; k < pinLin1.size(); ++k)
        if (2 * k + 1 < pinXpos.size()) pinXpos[2 * k + 1] = pinLin1[k]->position().x;
    for (int r = 0; r < kRows; ++r) {
        const auto& pins = row(r);
        pinYpos[r] = pins.empty() ? 0.f : pins.front()->position().y;
    }
}

void PinForm::awake() {
    setupBoard();
    instance = this;
}

void PinForm::onDestroy() {
    // Another board may have taken over instance since, and its registration must survive this
    // one's end.
    if (instance == this) instance = nullptr;
}

void PinForm::remap(const engine::CloneMap& map) {
    for (auto* list : {&pinLin1, &pinLin2, &pinLin3, &pinLin4})
        for (auto*& t : *list)
            if (t) t = &map.map(&t->gameObject())->transform();
}
