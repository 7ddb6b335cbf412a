#pragma once
// Registers the template factories of the economy's components: the aquarium (fish, props,
// their managers), the shop, the inventory and the collection cards.
void registerEconomyComponents();
