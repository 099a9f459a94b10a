// Music, sound effects, background sounds and voices: the commands BGM .. VOICETABLE, and the
// remembering routines they share with the text markup and the screens. The music, the two
// looping background sounds and the background voice are remembered in the game record, so a
// load can start them again (RestoreSounds).
#include <cstring>
#include <string>
#include <vector>

#include "adv/script/adv_script.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/util/paths.h"
#include "core/util/text.h"
#include "media/functions/media_functions.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"

namespace {

// A remembered sound of the game record: used flag at its start, then a 256-byte name, and the
// flag byte of the command that played it.
struct RememberedSound {
    size_t at;
    size_t flagAt;
};
constexpr RememberedSound kBgse{gameblock::kSavedBgse, gameblock::kSavedBgse + 261};
constexpr RememberedSound kBghse{gameblock::kSavedBghse, gameblock::kSavedBghse + 261};
constexpr RememberedSound kBgv{gameblock::kSavedBgv, gameblock::kSavedBgv + 257};
constexpr size_t kBgmLoop = gameblock::kSavedBgm + 257;
constexpr size_t kBgmLoopPosition = gameblock::kSavedBgm + 258;
constexpr size_t kNameField = 256;
constexpr size_t kMaxVoiceTable = 64;

bool IsRemembered(size_t at) {
    return g_GameData && g_GameData->block()[at] != 0;
}

std::string RememberedName(size_t at) {
    return g_GameData ? g_GameData->GetText(at + 1, kNameField) : std::string();
}

void Remember(const RememberedSound& sound, uint8_t flag, const std::string& name) {
    if (!g_GameData) return;
    g_GameData->block()[sound.at] = 1;
    g_GameData->SetText(sound.at + 1, kNameField, name);
    g_GameData->block()[sound.flagAt] = flag;
}

void Forget(size_t at) {
    if (g_GameData) g_GameData->block()[at] = 0;
}

std::string VoicePath(const std::string& name) {
    return "voice\\" + name + ".ogg";
}

// Starts the fade-out of a looping player's current channel; a later play of the same name loads
// it again instead of finding the fading channel still "playing".
template <class Player>
void FadeOutPlayer(Player& player) {
    player.Current().FadeTo(0.0f);
    player.currentName.clear();
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterSoundCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, 4247, &CAdvScript::CmdBgm);
    EnterCommand(t, 4248, &CAdvScript::CmdBgmOnce);
    EnterCommand(t, 4249, &CAdvScript::CmdSe);
    EnterCommand(t, 4250, &CAdvScript::CmdLoopSe);
    EnterCommand(t, 4251, &CAdvScript::CmdBgse);
    EnterCommand(t, 4252, &CAdvScript::CmdHse);
    EnterCommand(t, 4253, &CAdvScript::CmdBghse);
    EnterCommand(t, 4254, &CAdvScript::CmdVoice);
    EnterCommand(t, 4255, &CAdvScript::CmdBackgroundVoice);
    EnterCommand(t, 4256, &CAdvScript::CmdVoiceTable);
}

// ---------------------------------------------------------------- voice volume

float CAdvScript::GetVoiceVolume(const std::string& path) const {
    std::string name = GetFileNamePart(path);
    ToLowerSjis(name);
    for (int n = 0; n < kVoiceCharacters; ++n) {
        const VoiceCharacter& c = voiceCharacters[size_t(n)];
        if (c.keyword.empty() || name.find(c.keyword) == std::string::npos) continue;
        const int32_t setting = g_GlobalConfig ? g_GlobalConfig->GetCharacterVoiceVolume(n) : 100;
        return (c.volume / 100.0f) * (float(setting) / 100.0f);
    }
    return 1.0f;
}

// ---------------------------------------------------------------- remembering routines

void CAdvScript::PlayBgmRemembered(uint8_t loop, int32_t loopPosition, bool /*forced*/, const std::string& name) {
    std::string lower = name;
    ToLowerSjis(lower);
    if (g_GameData) g_GameData->SetSavedBgm(lower, loop, loopPosition);
    if (CSoundObjects* s = MainSounds()) s->bgm.Play(lower, loop != 0, loopPosition);
}

void CAdvScript::StopBgm() {
    Forget(gameblock::kSavedBgm);
    CSoundObjects* s = MainSounds();
    if (!s) return;
    s->bgm.currentName.clear();
    CBGMObject& channel = s->bgm.Current();
    if (channel.loaded && channel.handle != -1) plat::SoundStop(channel.handle);
}

void CAdvScript::FadeOutBgm() {
    Forget(gameblock::kSavedBgm);
    if (CSoundObjects* s = MainSounds()) FadeOutPlayer(s->bgm);
}

void CAdvScript::PlayBgseRemembered(uint8_t flag, const std::string& name) {
    if (IsRemembered(kBgse.at) && RememberedName(kBgse.at) == name) return;
    Remember(kBgse, flag, name);
    PlayBackgroundSe(name);
}

void CAdvScript::StopBgse() {
    Forget(kBgse.at);
    if (CSoundObjects* s = MainSounds()) FadeOutPlayer(s->backgroundSe);
}

void CAdvScript::PlayBghseRemembered(uint8_t flag, const std::string& name) {
    if (IsRemembered(kBghse.at) && RememberedName(kBghse.at) == name) return;
    Remember(kBghse, flag, name);
    PlayBackgroundHse(name);
}

void CAdvScript::StopBghse() {
    Forget(kBghse.at);
    if (CSoundObjects* s = MainSounds()) FadeOutPlayer(s->backgroundHse);
}

void CAdvScript::PlayBackgroundVoiceRemembered(float volume, uint8_t flag, const std::string& name) {
    Remember(kBgv, flag, name);
    PlayBackgroundVoice(name, volume);
}

void CAdvScript::StopBackgroundVoiceRemembered() {
    Forget(kBgv.at);
    StopBackgroundVoice();
}

// Each remembered sound plays again from the record. The players leave a sound alone that still
// sounds under the same name (the music and background sounds by themselves, the background
// voice here), so a sound the stage clearing kept goes on where it is.
void CAdvScript::RestoreSounds() {
    if (!g_GameData) return;
    const uint8_t* block = g_GameData->block();
    if (IsRemembered(gameblock::kSavedBgm)) {
        int32_t loopPosition = g_GameData->GetInt(kBgmLoopPosition);
        if (CSoundObjects* s = MainSounds())
            s->bgm.Play(RememberedName(gameblock::kSavedBgm), block[kBgmLoop] != 0, loopPosition);
    }
    if (IsRemembered(kBgse.at)) PlayBackgroundSe(RememberedName(kBgse.at));
    if (IsRemembered(kBghse.at)) PlayBackgroundHse(RememberedName(kBghse.at));
    if (IsRemembered(kBgv.at)) {
        const std::string name = RememberedName(kBgv.at);
        CSoundObjects* s = MainSounds();
        const bool sounding = s && s->voice.backgroundName == name && s->voice.background.IsSounding();
        if (!sounding) PlayBackgroundVoice(name, GetVoiceVolume(name));
    }
}

// ---------------------------------------------------------------- the commands

namespace {

// A sound a statement names that the engine cannot play (missing, not Ogg Vorbis or WAV, a WAV
// form the mixer does not take) is said in a box with the scenario's file and line and the reason;
// the game goes on without the sound.
void TellUnplayable(const std::string& file, int32_t line, const char* statement, const std::string& name,
                    const CSound& sound) {
    if (sound.loaded) return;
    const std::string why = StaysInsideFolder(name)
                                ? plat::SoundLastError()
                                : std::string("データフォルダの外を指しているので読みません");
    ShowFatalError("%s(%d行目)\n%s命令の音声ファイル\"%s\"を再生できません（%s）", file.c_str(), line,
                   statement, name.c_str(),
                   why.empty() || why == "file not found" ? "ファイルがありません" : why.c_str());
}

}  // namespace

void CAdvScript::TellUnplayableHere(const char* statement, const std::string& name,
                                    const CSound& sound) const {
    if (sound.loaded) return;
    std::string file;
    const int32_t line = LocateLine(CurrentLineValue(), file);
    TellUnplayable(file, line, statement, name, sound);
}

StepResult CAdvScript::BgmCommand(bool loop) {
    std::string name;
    if (!ReadStringArgument("BGM命令にファイル名の指定がありません", name)) {
        Scan();
        return StepResult::kFinish;
    }
    Scan();
    int32_t loopPosition = 0;
    if (loop && token_ == tok::kComma) loopPosition = ReadIntArgument();
    if (name.empty()) {
        FadeOutBgm();
    } else {
        PlayBgmRemembered(loop ? 1 : 0, loopPosition, false, name);
        if (CSoundObjects* s = MainSounds())
            TellUnplayableHere(loop ? "BGM" : "BGMONCE", name, s->bgm.Current());
    }
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdBgm() {
    return BgmCommand(true);
}

StepResult CAdvScript::CmdBgmOnce() {
    return BgmCommand(false);
}

StepResult CAdvScript::SingleSoundCommand(bool loop, bool hSound) {
    std::string name;
    ReadStringArgument(hSound ? "HSE命令にファイル名の指定がありません" : "SE命令にファイル名の指定がありません", name);
    if (hSound) {
        if (name.empty())
            StopHseFile();
        else
            PlayHseFile(loop, name);
    } else {
        if (name.empty())
            StopSeFile();
        else
            PlaySeFile(loop, name);
    }
    if (CSoundObjects* s = MainSounds(); s && !name.empty()) {
        TellUnplayableHere(hSound ? "HSE"
                           : loop ? "LOOPSE"
                                  : "SE",
                           name,
                           hSound ? static_cast<const CSound&>(s->hse) : static_cast<const CSound&>(s->se));
    }
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdSe() {
    return SingleSoundCommand(false, false);
}

StepResult CAdvScript::CmdLoopSe() {
    return SingleSoundCommand(true, false);
}

StepResult CAdvScript::CmdHse() {
    return SingleSoundCommand(false, true);
}

StepResult CAdvScript::CmdBgse() {
    std::string name;
    ReadStringArgument("BGSE命令にファイル名の指定がありません", name);
    if (name.empty()) {
        StopBgse();
    } else {
        PlayBgseRemembered(1, name);
        if (CSoundObjects* s = MainSounds()) TellUnplayableHere("BGSE", name, s->backgroundSe.Current());
    }
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdBghse() {
    std::string name;
    ReadStringArgument("BGHSE命令にファイル名の指定がありません", name);
    if (name.empty()) {
        StopBghse();
    } else {
        PlayBghseRemembered(1, name);
        if (CSoundObjects* s = MainSounds()) TellUnplayableHere("BGHSE", name, s->backgroundHse.Current());
    }
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdVoice() {
    std::string name;
    ReadStringArgument("VOICE命令にファイル名の指定がありません", name);
    if (name.empty()) {
        StopVoiceFile();
    } else {
        const std::string path = VoicePath(name);
        PlayVoiceFile(path, GetVoiceVolume(path));
        if (CSoundObjects* s = MainSounds()) TellUnplayableHere("VOICE", path, s->voice.voice);
    }
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdBackgroundVoice() {
    std::string name;
    ReadStringArgument("BGVOICE命令にファイル名の指定がありません", name);
    if (name.empty()) {
        StopBackgroundVoiceRemembered();
    } else {
        const std::string path = VoicePath(name);
        PlayBackgroundVoiceRemembered(GetVoiceVolume(path), 1, path);
        if (CSoundObjects* s = MainSounds()) TellUnplayableHere("BGVOICE", path, s->voice.background);
    }
    Scan();
    return StepResult::kFinish;
}

// VOICETABLE n, name0, name1, ...: plays name (n modulo the count). A table without names, with
// more than 64 or with a negative n is refused rather than indexed outside its list.
StepResult CAdvScript::CmdVoiceTable() {
    const int32_t n = ReadIntArgument();
    if (!ExpectComma()) return StepResult::kFinish;
    std::vector<std::string> names;
    bool tooMany = false;
    Scan();
    while (token_ == tok::kString) {
        if (names.size() < kMaxVoiceTable)
            names.emplace_back(tokenText());
        else
            tooMany = true;
        Scan();
        if (token_ != tok::kComma) break;
        Scan();
    }
    if (names.empty() || tooMany || n < 0) {
        ReportError("VOICETABLE命令には0以上の番号と1から64個の名前を指定してください");
        return StepResult::kFinish;
    }
    const std::string path = VoicePath(names[size_t(n) % names.size()]);
    PlayVoiceFile(path, GetVoiceVolume(path));
    return StepResult::kFinish;
}
