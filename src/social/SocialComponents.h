#pragma once

// Registers the template factories of the social popups and their rows (friends, mail,
// gifts and coin sending, ranking, player card).
void registerSocialComponents();
