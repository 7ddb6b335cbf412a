#pragma once
// Template types of the giveaway popup: "GivewayPopup" and "GivewayWining".
void registerGivewayComponents();
