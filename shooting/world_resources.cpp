// The shooting world's resources: the two preload lists, the scripts, the BulletML documents and
// the character resources of each player type.
#include <cstdio>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "core/file/file_preload.h"
#include "core/lua/lua_host.h"
#include "platform/plat.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"
#include "shooting/world_resources.h"

namespace {

using shooting_data::Entry;
using shooting_data::Kind;

// Sprites load with pre-built frames, without two-buffer mode, looped; the prompt, game-over and
// stage-clear sprites without pre-built frames.
void LoadSprite(CSprite& sprite, const char* name, bool bake) {
    sprite.Load(bake, false, true, false, name);
}

// While a list loads, the main frame draws nothing; the short sleeps let the last frame settle.
class LoadingGuard {
public:
    LoadingGuard() {
        if (!g_LoadingFlag) {
            g_LoadingFlag = 1;
            set_ = true;
            Sleep();
        }
    }
    ~LoadingGuard() {
        if (set_ && g_LoadingFlag) {
            g_LoadingFlag = 0;
            Sleep();
        }
    }

private:
    static void Sleep() { plat::SleepMs(100); }
    bool set_ = false;
};

}  // namespace

void CShootingWorld::LoadEntry(const shooting_data::Entry& e) {
    switch (e.kind) {
        case Kind::kSprite:
            LoadSprite(sprites_[e.slot], e.name, e.bake);
            break;
        case Kind::kPicture:
            pictures_[e.slot].Load(false, false, true, e.name);
            break;
        case Kind::kSound:
            sounds_[e.slot].Load(e.name);
            break;
        case Kind::kComboVoice:
            comboVoices_[e.slot].Load(e.name);
            break;
        case Kind::kBulletSound:
            bulletSounds_[e.slot].Load(e.name);
            break;
        case Kind::kBulletML:
            LoadBulletDocument(e.slot, e.name);
            break;
    }
}

void CShootingWorld::PreloadResources() {
    if (preloaded) return;
    preloaded = 1;
    ++preloadRuns;
    LoadingGuard guard;
    for (const Entry& e : shooting_data::FirstList()) LoadEntry(e);
    lightSprite_ = &Sprite(WorldSprite::kLight);
    bombIcon_ = &Sprite(WorldSprite::kBombIcon);
    chargeGlowName_ = shooting_data::kChargeGlow;
    RunScripts();
}

void CShootingWorld::PreloadResources2() {
    if (preloaded2) return;
    preloaded2 = 1;
    ++preload2Runs;
    LoadingGuard guard;
    for (const Entry& e : shooting_data::SecondList()) LoadEntry(e);
}

// The source files when the data folder holds the mod list's first file, else the one script.
// Loading goes on past a failing file; the scripts count as loaded in any case.
void CShootingWorld::RunScripts() {
    const auto& modList = shooting_data::ModScripts();
    if (FileExists((g_DataFolder + modList.front()).c_str())) {
        for (const char* name : modList) lua_->DoFile(name);
    } else {
        lua_->DoFile(shooting_data::kScript);
    }
    scriptsLoaded = 1;
}

bool CShootingWorld::LoadBulletDocument(int slot, const std::string& name) {
    if (slot < 0 || slot >= kBulletDocumentSlots) return false;
    bulletDocuments_[slot].reset();
    CFile file;
    const std::string path = g_DataFolder + name;
    if (file.Load(path.c_str(), true)) {
        ShowFatalError("BulletML:\"%s\" File not found", ShownPath(path).c_str());
        return false;
    }
    std::string error;
    bulletDocuments_[slot] = CBulletDocument::Parse(reinterpret_cast<const char*>(file.data),
                                                    static_cast<size_t>(file.size), path, &error);
    if (!bulletDocuments_[slot]) {
        ShowFatalError("BulletML:\"%s\" %s", ShownPath(path).c_str(), error.c_str());
        return false;
    }
    return true;
}

CBulletDocument* CShootingWorld::BulletDocument(int slot) const {
    return slot >= 0 && slot < kBulletDocumentSlots ? bulletDocuments_[slot].get() : nullptr;
}

CSound* CShootingWorld::BulletSound(int slot) {
    return slot >= 0 && slot < kBulletSoundSlots && bulletSounds_[slot].loaded ? &bulletSounds_[slot] : nullptr;
}

CSound* CShootingWorld::Voice(int slot) {
    return slot >= 0 && slot < kVoiceSlots && voices_[slot].loaded ? &voices_[slot] : nullptr;
}

// ---- character resources ----

void CShootingWorld::LoadPlayerResources() {
    if (playerType == cachedPlayerType) return;
    LoadingGuard guard;
    FreeStageObjects();
    cachedPlayerType = playerType;
    const shooting_data::Character* c = shooting_data::CharacterOf(playerType);
    if (c) {
        playerSprite_ = std::make_unique<CSprite>();
        optionSprite_ = std::make_unique<CSprite>();
        LoadSprite(*playerSprite_, c->player, true);
        LoadSprite(*optionSprite_, c->option, true);
        lifeIcon_ = &Sprite(static_cast<WorldSprite>(static_cast<int>(WorldSprite::kLifeIcon0) + playerType));
        for (const char* actor : c->actors)
            if (actor) PreloadSpriteFiles(actor);
        // The dark type glows with its own charge picture and reloads the shot sounds; every other
        // type glows with the common one again.
        const char* glow = playerType == 3 ? shooting_data::kDarkChargeGlow : shooting_data::kChargeGlow;
        if (chargeGlowName_ != glow) {
            LoadSprite(Sprite(WorldSprite::kChargeGlow), glow, true);
            chargeGlowName_ = glow;
        }
        if (playerType == 3) {
            for (const Entry& e : shooting_data::FirstList()) {
                if (e.kind == Kind::kSound && e.slot >= static_cast<int>(WorldSound::kShot) &&
                    e.slot <= static_cast<int>(WorldSound::kHalfCharge))
                    sounds_[e.slot].Load(e.name);
            }
        }
    }
    playerResourcesLoaded = 0;
    LoadPlayerBombResources();
}

void CShootingWorld::LoadPlayerBombResources() {
    if (playerResourcesLoaded) return;
    playerResourcesLoaded = 1;
    const shooting_data::Character* c = shooting_data::CharacterOf(playerType);
    if (!c) return;
    char name[256];
    for (int i = 0; i < kBombPictures; ++i) {
        std::snprintf(name, sizeof name, c->bombPictureFormat, i + 1);
        bombPictures_[i] = std::make_unique<CSprite>();
        LoadSprite(*bombPictures_[i], name, true);
    }
    cutInSprite_ = std::make_unique<CSprite>();
    LoadSprite(*cutInSprite_, c->cutIn, true);
    exComboSprite_ = std::make_unique<CSprite>();
    LoadSprite(*exComboSprite_, c->exCombo, true);
    for (const shooting_data::VoiceFile& v : shooting_data::VoicesOf(playerType)) voices_[v.slot].Load(v.path);
}

// Every voice slot is released, also those only the dark type fills, so no handle of a replaced
// type stays behind.
void CShootingWorld::ReleaseVoices() {
    for (CSound& v : voices_) {
        v.Release();
        v.loaded = 0;
    }
}

void CShootingWorld::FreeStageObjects() {
    ReleasePreloadedFiles(98);
    ReleasePreloadedFiles(97);
    playerSprite_.reset();
    optionSprite_.reset();
    cutInSprite_.reset();
    exComboSprite_.reset();
    for (auto& b : bombPictures_) b.reset();
    lifeIcon_ = nullptr;
    ReleaseVoices();
    cachedPlayerType = -1;
    playerResourcesLoaded = 0;
}
