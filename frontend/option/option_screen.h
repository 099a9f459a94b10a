// The shooting front-end's option screen: a frame (menu backdrop, bar, scrolling information
// band, menu music) around the program's settings screen opened on its "mainconfig" page. It
// leaves on the cancel input alone (the settings screen closes itself on the same press), fades to
// black, returns to the title and writes the system save file as it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "media/sound/voice.h"
#include "media/sprite.h"

namespace tolvimar {

class COption2 : public Task {
public:
    static constexpr int32_t kTaskKind = 39;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr float kFadeSpeed = 0.02f;
    static constexpr const char* kBarSprite = "System\\Option\\bar\\bar.ssf";
    static constexpr const char* kInformationPicture = "System\\Option\\menu.png";
    static constexpr float kInformationY = 535.0f;
    static constexpr const char* kMusic = "bgm\\menu2.ogg";
    static constexpr const char* kVoice = "B0542";
    static constexpr const char* kSettingsPage = "mainconfig";

    COption2();
    ~COption2() override;
    void Update() override;
    void Draw() override;

    int32_t frame = 0;
    CSprite bar;
    TaskHandle information;
    uint8_t leaving = 0;
    CVoice voice;
};

void OpenOptionScreen();

// The pictures, sprites, music and voice the option screen loads (for the sample data).
std::vector<std::string> OptionScreenFiles();

}  // namespace tolvimar
