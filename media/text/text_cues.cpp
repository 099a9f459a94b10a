// The cue sink text fires into: by default sound effects and the screen shake; the adventure
// engine puts in its own sink for the remembered background sounds and music.
#include "media/functions/media_functions.h"
#include "media/text/text.h"

namespace {

class CMediaTextCues : public CTextCueSink {
public:
    void PlaySe(const std::string& file) override { PlaySeFile(false, file); }
    void StopSe() override { StopSeFile(); }
    void PlayHse(const std::string& file) override { PlayHseFile(false, file); }
    void StopHse() override { StopHseFile(); }
    void Shake(int frames, int amplitude) override { ShakeScreen(frames, amplitude); }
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
