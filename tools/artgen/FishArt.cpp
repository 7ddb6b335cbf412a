// Fish: the twelve play-scene fish "Fish01".."Fish12" and every fish item of the shop
// table (its list icon, its lobby fish and the small "_Mini" fish of the player card).
#include <cmath>

#include "ArtJobs.h"
#include "AssetWriter.h"
#include "GameTables.h"
#include "Motifs.h"
#include "Palette.h"

namespace artgen {
namespace {

constexpr float kPi = 3.14159265f;

// Swim frames 0..7 (loop) then turn frames 8..15: the fish squashes through edge-on and
// ends facing the other way, so the mover flips it when the turn ends.
void fishStrip(AssetWriter& w, const std::string& rel, int look, int size) {
    FishLook L = fishLookFor(look);
    float W = float(size), H = size * 0.75f;
    std::vector<Canvas> frames;
    for (int f = 0; f < 8; ++f) {
        Canvas c(size, int(H));
        fish(c, L, W * 0.52f, H / 2, W * 0.8f, std::sin(f / 8.f * 2 * kPi));
        frames.push_back(std::move(c));
    }
    for (int f = 0; f < 8; ++f) {
        Canvas c(size, int(H));
        float sq = std::cos((f + 1) / 8.f * kPi);
        fish(c, L, W * 0.5f, H / 2, W * 0.8f, std::sin(f * 1.3f) * 0.5f, sq);
        frames.push_back(std::move(c));
    }
    w.strip(rel, frames, 8, true,
            {{"Swim", 0, 7, true, 1.0f}, {"Turn", 8, 15, false, 0.6f}, {"turn", 8, 15, false, 0.6f}});
}

void fishIcon(AssetWriter& w, const std::string& rel, int look) {
    Canvas c(128, 128);
    c.fill(circle(64, 64, 58), radial({64, 50}, 64, {{0, pal::ocean}, {1, pal::deep}}));
    c.stroke(circle(64, 64, 58), 4, goldPaint(6, 122));
    bubble(c, 100, 34, 8);
    bubble(c, 24, 92, 5);
    fish(c, fishLookFor(look), 64, 66, 96, 0.3f);
    w.picture(rel, c);
}

// An aquarium fish template: its picture strip, sized in design pixels, and its mover
// ("LobbyFish" for the lobby's "<prefab>", "PopupFish" for the player card's "<prefab>_Mini").
std::string aquariumFishTemplate(const std::string& name, const std::string& mover, int width) {
    const std::string strip = name + "Sprite";
    const std::string size = std::to_string(width) + "," + std::to_string(width * 3 / 4);
    return "{\"name\":\"" + name + "\",\"components\":["
           "{\"type\":\"Sprite\",\"image\":\"" + strip + "\",\"size\":[" + size + "],\"depth\":-50},"
           "{\"type\":\"Animator\",\"strip\":\"" + strip + "\",\"default\":\"Swim\","
           "\"events\":[{\"state\":\"turn\",\"time\":\"end\",\"handler\":\"endTurnAni\"}]},"
           "{\"type\":\"" + mover + "\",\"fishAnimator\":\"@\"}]}\n";
}

}  // namespace

void addFishArt(JobList& jobs, const GameTables& t) {
    for (int i = 1; i <= 12; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Fish%02d", i);
        std::string n = name;
        jobs.push_back({"fish." + n, [n, i](AssetWriter& w) { fishStrip(w, "catalogue/gamefish/" + n + "Sprite", i - 1, 160); }});
    }
    for (size_t k = 0; k < t.fishIcons.size(); ++k) {
        auto item = t.fishIcons[k];
        jobs.push_back({"fish.icon." + item.name, [item](AssetWriter& w) { fishIcon(w, "catalogue/item/" + item.name, item.key - 1); }});
    }
    for (size_t k = 0; k < t.fishTemplates.size(); ++k) {
        auto item = t.fishTemplates[k];
        jobs.push_back({"fish.lobby." + item.name, [item](AssetWriter& w) {
                            fishStrip(w, "catalogue/gamefish/" + item.name + "Sprite", item.key - 1, 200);
                            fishStrip(w, "catalogue/gamefish/" + item.name + "_MiniSprite", item.key - 1, 96);
                            w.text("catalogue/template/" + item.name + ".json", aquariumFishTemplate(item.name, "LobbyFish", 200));
                            w.text("catalogue/template/" + item.name + "_Mini.json",
                                   aquariumFishTemplate(item.name + "_Mini", "PopupFish", 96));
                        }});
    }
}

}  // namespace artgen
