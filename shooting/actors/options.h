// The player's option units in formation. Each frame every unit in use heads for its place around
// the player (a formation by type, another while the charge is full) and fights by itself: the
// units of type 2 swallow the enemy bullets they touch, the unit of type 3 rams enemies and soaks
// up bullets until it overheats and is lost. The target a type-3 unit locks onto is held by a
// checked handle; nothing that play depends on is worked out while drawing.
#pragma once

#include <cstdint>

namespace tolvimar {

class CPlayer;

// Heat a type-3 unit survives; each bullet it soaks up adds 1, each frame takes 0.05 away.
constexpr float kOptionHeatLimit = 500.0f;

// One step of every unit in use toward its normal place.
void FormOptions(CPlayer& player);
// One step of every unit in use toward its place while the charge is full.
void FormOptionsCharged(CPlayer& player);
// Draws the units in use, first to last.
void DrawOptions(CPlayer& player);
// The width of the type-3 unit's heat bar filling, of a full width at no heat (0 when overheated).
int32_t OptionHeatBarWidth(float heat, int32_t fullWidth);

}  // namespace tolvimar
