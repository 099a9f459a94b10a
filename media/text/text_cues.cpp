// The cue sink text fires into: by default sound effects and the screen shake; the adventure
// engine puts in its own sink for the remembered background sounds and music.
#include "core/app/cmain.h"
#include "media/text/text.h"
#include "media/text/text_sound_seams.h"

TextSoundSeams g_TextSoundSeams;

namespace {

class CMediaTextCues : public CTextCueSink {
public:
    void PlaySe(const std::string& file) override {
        if (g_TextSoundSeams.playSe) g_TextSoundSeams.playSe(false, file);
    }
    void StopSe() override {
        if (g_TextSoundSeams.stopSe) g_TextSoundSeams.stopSe();
    }
    void PlayHse(const std::string& file) override {
        if (g_TextSoundSeams.playHse) g_TextSoundSeams.playHse(false, file);
    }
    void StopHse() override {
        if (g_TextSoundSeams.stopHse) g_TextSoundSeams.stopHse();
    }
    void Shake(int frames, int amplitude) override {
        if (g_Main) g_Main->ShakeScreen(frames, amplitude);
    }
};

CMediaTextCues g_MediaTextCues;
CTextCueSink* g_CueSink = &g_MediaTextCues;

}  // namespace

CTextCueSink* SetTextCueSink(CTextCueSink* sink) {
    CTextCueSink* before = g_CueSink;
    g_CueSink = sink ? sink : &g_MediaTextCues;
    return before;
}

CTextCueSink& TextCueSink() {
    return *g_CueSink;
}
