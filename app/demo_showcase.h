// The sample game's showcase while no adventure engine is linked: a stand-in scenario engine
// whose start puts the media layer's sample screens up as tasks.
#pragma once

// Fills the scenario-engine seam with the showcase when no engine filled it.
void InstallDemoShowcase();
