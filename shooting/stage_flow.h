// Moving a run on to its next stage from a script: the stage number and the furthest stage of
// both records rise, the score is stored, every stage task but the message window and the scene
// changes goes (the calling stage itself too: its coroutine finishes the resume it is in), the
// stage's sprites are released and the world map opens on the new stage. Past the last stage the
// front-end's scripts hold the run is complete instead: the thank-you screen follows (the title
// after a single stage of the stage select, the ranking board after a replay).
#pragma once

#include <cstdint>

namespace tolvimar {

// The kinds the move deletes, in this order: 3, 4, 6 to 44, then 46.
void DeleteKindsForNextStage();
// The whole move; returns the new stage.
int32_t GoToNextStage();

}  // namespace tolvimar
