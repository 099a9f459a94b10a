// The player's volleys by type, powered state and EX mode, and the option units' own shot. The
// player reaches them and its option units through its seams; InstallPlayerVolleys fills those
// seams.
#pragma once

#include <cstdint>

namespace tolvimar {

class CPlayer;

// One shot volley of the player's type (the EX rows when the player is an EX state); with options
// the units in use fire too (type 2's units only on every third frame of the player).
void FirePlayerShot(CPlayer& player, bool withOptions);
// One charged volley: beams for types 0 to 2, a row of shots for type 3.
void FirePlayerChargedVolley(CPlayer& player, bool withOptions);
// Whether a volley is powered: the player grazed lately or fever runs.
bool VolleyPowered(const CPlayer& player);

void InstallPlayerVolleys();

}  // namespace tolvimar
