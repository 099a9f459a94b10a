// A save taken while a page of several lines is still being typed, and its load after the story
// went on to the next page: the engine reads the paragraph again from its first line, so the
// message window shows the same page whole, and the finished page's frame is the same as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "platform/gfx/raster.h"
#include "platform/input/input.h"
#include "platform/plat_test.h"
#include "tests/adv_screens/screens_fixture.h"

namespace {

using vgtest::AdvHarness;
using vgtest::ScreensTest;

constexpr const char* kStory =
    "A = 1\n"
    "一行目の文\n"
    "二行目の文\n"
    "三行目の文\n"
    "\n"
    "LATER = 1\n"
    "次のページ\n"
    "\n"
    "WAIT 1000\n";

class PageReload : public ScreensTest {
protected:
    CAdvScript& Engine() const { return *h.engine(); }
    double Var(const char* name) const { return h.engine()->GetVariable(name); }
    // Frames run until the condition holds (the test fails when it never does).
    template <class F>
    void RunUntil(F done, const char* what) {
        for (int n = 0; n < 600 && !done(); ++n) h.RunFrames(1);
        ASSERT_TRUE(done()) << what;
    }
    // The game's screen as the last frame left it.
    std::vector<uint32_t> Frame() const {
        const auto* s = plat::gfx::LookupSurface(h.main().mainSurface);
        std::vector<uint32_t> out;
        for (int y = 0; y < AdvHarness::kHeight; ++y)
            for (int x = 0; x < AdvHarness::kWidth; ++x)
                out.push_back(s->pixels[y * s->stride + x] & 0xFFFFFF);
        return out;
    }
    // Runs until the window's page is typed out with the window open and the screen faded in,
    // then some frames more, and returns the frame.
    std::vector<uint32_t> SettledFrame() {
        CAdvText& w = Window();
        RunUntil(
            [&] { return w.IsPageFinished() && w.state == CAdvText::kOpen && h.main().fadeValue == 0.0f; },
            "the page typed out");
        h.RunFrames(5);
        return Frame();
    }
};

TEST_F(PageReload, ASaveWhileAPageIsTypedLoadsBackToThatPageWhole) {
    Start(std::string(), AdvHarness::Crlf(kStory));
    CAdvText& w = Window();
    const std::string page = "一行目の文\n二行目の文\n三行目の文";

    // In the middle of the page: some of it typed, not all.
    RunUntil([&] { return !w.pageText.empty() && w.typewriterCount >= 6.0f; }, "the page starts");
    ASSERT_LT(w.typewriterCount, float(w.messageText.textLength));
    ASSERT_FALSE(w.IsPageFinished());
    ASSERT_EQ(w.pageText, page);
    ASSERT_TRUE(Engine().SaveToSlot(1));
    const std::vector<uint32_t> before = SettledFrame();

    // On to the next page.
    h.beforeFrame = [](int) { plat::test::SetKey(plat::key::Z, true); };
    h.RunFrames(1);
    h.beforeFrame = [](int) { plat::test::SetKey(plat::key::Z, false); };
    RunUntil([&] { return Var("LATER") == 1.0 && w.pageText == "次のページ"; }, "the next page");
    const std::vector<uint32_t> next = SettledFrame();
    ASSERT_NE(next, before);

    ASSERT_TRUE(Engine().LoadFromSlot(1));
    EXPECT_EQ(Var("LATER"), 0.0);
    RunUntil([&] { return w.pageText == page; }, "the saved page again");
    const std::vector<uint32_t> after = SettledFrame();
    EXPECT_EQ(w.pageText, page);
    EXPECT_EQ(Var("LATER"), 0.0);
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
    EXPECT_EQ(differing, 0u) << "pixels that differ from the page before the save";
}

}  // namespace
