// The update check against a loopback server: when the question is asked, what the answers do,
// and that an updater runs only when its digest matches.
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app/default_settings.h"
#include "core/app/updater.h"
#include "tests/core_app/app_fixture.h"
#include "tests/core_http/loopback_server.h"

namespace apptest {
namespace {

std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class UpdateCheckTest : public AppTest {
protected:
    void SetUp() override {
        options_.maxFrames = 2;
        options_.msgboxAnswer = answer_;
        AppTest::SetUp();
        definition_ = std::make_unique<CDefaultSettings>("missing-definition.xml");
        definition_->title = "Demo";
        definition_->version = 120;
        definition_->updateInformationUrl = "http://127.0.0.1/version.txt";
        definition_->updateFileUrl = "http://127.0.0.1/vg_update.exe";
        g_DefaultSettings = definition_.get();
        config_->network = 1;
        SetUpdateServerPort(server_.Port());
        plat::test::ClearMessageBoxes();
        // Downloaded updaters land in the test's own folder, removed with it.
        const char* old = getenv("TMPDIR");
        hadTmp_ = old != nullptr;
        if (hadTmp_) oldTmp_ = old;
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        SetVersionFetchDeadline(kVersionFetchDeadlineMs);  // a test of the deadline may stop short
        if (hadTmp_) setenv("TMPDIR", oldTmp_.c_str(), 1);
        else unsetenv("TMPDIR");
        SetUpdateServerPort(80);
        g_DefaultSettings = nullptr;
        AppTest::TearDown();
    }

    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (const auto& box : plat::test::MessageBoxes()) out.push_back(box.caption);
        return out;
    }

    plat::MsgResult answer_ = plat::MsgResult::Yes;
    LoopbackServer server_;
    std::unique_ptr<CDefaultSettings> definition_;
    bool hadTmp_ = false;
    std::string oldTmp_;
};

struct AskCase {
    const char* body;
    bool asks;
};

class UpdateQuestionTest : public UpdateCheckTest, public ::testing::WithParamInterface<AskCase> {
protected:
    UpdateQuestionTest() { answer_ = plat::MsgResult::No; }
};

TEST_P(UpdateQuestionTest, AsksOnlyForAStrictlyNewerVersion) {
    const AskCase& c = GetParam();
    server_.Queue({Ok(c.body)});
    main_->Run();
    auto boxes = plat::test::MessageBoxes();
    ASSERT_EQ(boxes.size(), c.asks ? 1u : 0u);
    if (c.asks) {
        EXPECT_EQ(boxes[0].caption, "アップデート確認");
        EXPECT_NE(boxes[0].text.find("Demo (Version 1.21)"), std::string::npos);
        EXPECT_NE(boxes[0].text.find("1.20"), std::string::npos);
    }
    EXPECT_GT(main_->frameCount, 0);  // "No", and no question, both go on to play
}

INSTANTIATE_TEST_SUITE_P(Bodies, UpdateQuestionTest,
                         ::testing::Values(AskCase{"120", false}, AskCase{"121", true}, AskCase{"-5", false},
                                           AskCase{"", false}, AskCase{"abc", false}));

TEST_F(UpdateCheckTest, YesWithMatchingDigestStartsTheUpdater) {
    std::string marker = dir_ / "updater-ran";
    std::string script = "#!/bin/sh\ntouch '" + marker + "'\n";
    definition_->updateFileSha256 = Sha256Hex(script);
    server_.Queue({Ok("121")});
    server_.Queue({Ok(script)});
    main_->Run();
    EXPECT_EQ(main_->frameCount, 0);
    EXPECT_EQ(Captions(), std::vector<std::string>{"アップデート確認"});
    bool ran = false;
    for (int i = 0; i < 3000 && !ran; ++i) {  // 30 s at most: a hang guard, not a time bound
        struct stat st;
        ran = stat(marker.c_str(), &st) == 0;
        if (!ran) usleep(10000);
    }
    EXPECT_TRUE(ran);
}

TEST_F(UpdateCheckTest, WithoutAMatchingDigestNothingRuns) {
    std::string marker = dir_ / "updater-ran";
    std::string script = "#!/bin/sh\ntouch '" + marker + "'\n";
    const std::string digests[] = {"", std::string(64, '0')};
    for (const auto& digest : digests) {
        plat::test::ClearMessageBoxes();
        definition_->updateFileSha256 = digest;
        server_.Queue({Ok("121")});
        server_.Queue({Ok(script)});
        main_->Run();
        EXPECT_EQ(main_->frameCount, 0);
        auto boxes = plat::test::MessageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].caption, "情報");
        // Names the file as on disk, a path a person can paste.
        EXPECT_NE(boxes[1].text.find("/vg_update.exe"), std::string::npos) << boxes[1].text;
        EXPECT_EQ(boxes[1].text.find('\\'), std::string::npos) << boxes[1].text;
    }
    usleep(100000);
    struct stat st;
    EXPECT_NE(stat(marker.c_str(), &st), 0);
}

TEST_F(UpdateCheckTest, FailedDownloadShowsTheFailureAndPlaysNoFrame) {
    const std::string answers[] = {
        "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!",
        "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nshort",  // closed early
    };
    for (const auto& answer : answers) {
        plat::test::ClearMessageBoxes();
        server_.Queue({Ok("121")});
        server_.Queue({answer});
        main_->Run();
        EXPECT_EQ(main_->frameCount, 0);
        auto boxes = plat::test::MessageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].caption, "致命的エラー");
        EXPECT_EQ(boxes[1].text, "アップデータのダウンロードに失敗いたしました。後ほどお試し下さい");
    }
}

// The version fetch: a trickling server is cut off at the deadline (the game then plays): the
// client leaves while the server still sends (the whole answer, a byte each 100 ms, would take
// half a minute). A body too long for a version number is refused.
TEST_F(UpdateCheckTest, VersionFetchHasADeadlineAndASmallBody) {
    SetVersionFetchDeadline(800);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 300\r\n\r\n";
    const size_t before = server_.Exchanges().size();
    server_.Queue({head + "121" + std::string(297, ' '), false, head.size(), 100});
    EXPECT_EQ(FetchUpdateInformation("http://127.0.0.1/version.txt"), "");
    const auto exchanges = server_.Exchanges(before + 1);
    ASSERT_EQ(exchanges.size(), before + 1);
    EXPECT_TRUE(exchanges.back().clientLeft) << "the server was still sending";
    // The fetches below end by their answers, not by the clock: the deadline of the game again.
    SetVersionFetchDeadline(kVersionFetchDeadlineMs);
    server_.Queue({Ok("121" + std::string(kVersionBodyLimit, ' '))});
    EXPECT_EQ(FetchUpdateInformation("http://127.0.0.1/version.txt"), "");
    server_.Queue({Ok("121")});
    EXPECT_EQ(FetchUpdateInformation("http://127.0.0.1/version.txt"), "121");
}

}  // namespace
}  // namespace apptest
