// Text objects on IPA Gothic, registered from the Debian package's file, at the default size 28:
// full-width glyphs advance 28 pixels and one-byte ones 14 (checked by every fixture).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/text/text.h"

namespace vgtest {

// The text n times over.
inline std::string Repeat(const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

inline const char* kIpaGothicFile = "\\usr\\share\\fonts\\opentype\\ipafont-gothic\\ipag.ttf";

class TextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A text object on IPA Gothic with every font of the size set applied.
    std::unique_ptr<CText> MakeText(bool fontSet = true);
};

// Records every cue in firing order, as "SE a.ogg", "BGM 1 1234 0 m.ogg", "SHAKE 30 4", ...
class RecordingCueSink : public CTextCueSink {
public:
    RecordingCueSink();
    ~RecordingCueSink() override;
    void PlaySe(const std::string& file) override { log.push_back("SE " + file); }
    void StopSe() override { log.push_back("/SE"); }
    void PlayHse(const std::string& file) override { log.push_back("HSE " + file); }
    void StopHse() override { log.push_back("/HSE"); }
    void PlayBgseRemembered(int loop, const std::string& file) override {
        log.push_back("BGSE " + std::to_string(loop) + " " + file);
    }
    void StopBgse() override { log.push_back("/BGSE"); }
    void PlayBghseRemembered(int loop, const std::string& file) override {
        log.push_back("BGHSE " + std::to_string(loop) + " " + file);
    }
    void StopBghse() override { log.push_back("/BGHSE"); }
    void PlayBgmRemembered(bool loop, int loopIn, bool force, const std::string& file) override {
        log.push_back("BGM " + std::to_string(loop) + " " + std::to_string(loopIn) + " " +
                      std::to_string(force) + " " + file);
    }
    void StopBgm() override { log.push_back("/BGM"); }
    void Shake(int frames, int amplitude) override {
        log.push_back("SHAKE " + std::to_string(frames) + " " + std::to_string(amplitude));
    }
    std::vector<std::string> log;

private:
    CTextCueSink* previous_;
};

}  // namespace vgtest
