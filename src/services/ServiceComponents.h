#pragma once
// Registers the platform stand-ins' screens with the ComponentRegistry so their popup
// templates can carry them: "GamesSignInSheet" (ref "nameInput") and "GamesLeaderboard"
// (refs "titleLabel", "listLabel") and "RewardedAdSheet" (refs "headlineLabel",
// "countdownLabel", "closeLabel", "card", "bubbles").
void registerServiceComponents();
