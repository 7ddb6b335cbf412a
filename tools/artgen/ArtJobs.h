#pragma once
// The generation work split into independent jobs; each job draws one asset (or a
// small family) with its own seeded random source, so jobs may run on any thread.
#include <functional>
#include <string>
#include <vector>

namespace artgen {

class AssetWriter;
class GameTables;

struct Job {
    std::string name;
    std::function<void(AssetWriter&)> run;
};
using JobList = std::vector<Job>;

void addPlayArt(JobList& jobs, const GameTables& t);      // machine, backgrounds, events
void addReelArt(JobList& jobs, const GameTables& t);      // reel pictures with win animations
void addCreatureArt(JobList& jobs, const GameTables& t);  // preview creatures
void addFishArt(JobList& jobs, const GameTables& t);      // play-scene and lobby fish
void addLobbyArt(JobList& jobs, const GameTables& t);     // title, lobby, shop items, interface kit
void addCardArt(JobList& jobs, const GameTables& t);      // collection and double-up cards
void addRewardArt(JobList& jobs, const GameTables& t);    // daily prize wheel, advert card

}  // namespace artgen
