// The sample game's showcase: a scenario engine wrapping the one registered before it (the
// adventure engine), whose start puts the media layer's sample screens up as tasks and then
// starts the wrapped engine.
#pragma once

// Wraps the scenario-engine seam's engine (none: the showcase alone) in the showcase.
void InstallDemoShowcase();
