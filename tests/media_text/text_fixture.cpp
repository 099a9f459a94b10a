/*
 * Registers the IPA Gothic file as a private font before each test and unregisters it after,
 * builds text objects on it while checking the 28 and 14 pixel widths the layouts count on, and
 * installs a recording cue sink for as long as it lives.
 */
#include "tests/media_text/text_fixture.h"

#include "platform/text/font.h"

namespace vgtest {

void TextTest::SetUp() {
    ASSERT_EQ(plat::RegisterPrivateFont(kIpaGothicFile), 0);
}

void TextTest::TearDown() {
    plat::UnregisterPrivateFont(kIpaGothicFile);
}

std::unique_ptr<CText> TextTest::MakeText(bool fontSet) {
    auto t = std::make_unique<CText>();
    t->fontFace = "IPAGothic";
    if (fontSet)
        t->ApplyFontSet();
    else
        t->ApplyFont();
    EXPECT_EQ(plat::GetTextWidth("あ", 2, t->font), 28);
    EXPECT_EQ(plat::GetTextWidth("a", 1, t->font), 14);
    return t;
}

RecordingCueSink::RecordingCueSink() : previous_(SetTextCueSink(this)) {}
RecordingCueSink::~RecordingCueSink() {
    SetTextCueSink(previous_);
}

}  // namespace vgtest
