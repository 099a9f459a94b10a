// Seams through which the shooting world reaches the layers above it and the stage task built
// after it. An empty entry means that part is not in this build.
#pragma once

class CLua;
class CShootingWorld;

struct ShootingSeams {
    // Defines the script API's globals in the world's Lua host; the world's constructor calls it
    // once, before any script runs. Filled by the script API layer.
    void (*registerScriptApi)(CShootingWorld& world, CLua& lua) = nullptr;
    // Creates the stage task of stage `number` (playing its recorded input back when `replay`,
    // else recording it); false when it could not be made.
    bool (*createStage)(int number, bool replay) = nullptr;
};

extern ShootingSeams g_ShootingSeams;
