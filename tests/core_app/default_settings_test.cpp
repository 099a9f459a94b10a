// The game definition: required elements, the messages for missing ones, defaults and version.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "core/app/default_settings.h"
#include "core/util/paths.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/support/test_support.h"

namespace {

// Runs with the working directory in a fresh folder holding "vestrigal.xml".
class DefinitionTest : public ::testing::Test {
protected:
    // Moves into the temporary folder so the relative name "vestrigal.xml" is found there, tells
    // the path code about the new folder, and empties the message boxes so each test sees only its
    // own.
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd_ = buf;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        SetWorkingDirectoryText(plat::GetCurrentDir());
        plat::test::ClearMessageBoxes();
    }
    void TearDown() override {
        // Restores the old working directory and its path text, so later tests do not run inside a
        // folder that is about to be removed.
        ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
        SetWorkingDirectoryText(plat::GetCurrentDir());
    }

    // Overwrites the single definition file, so one test can write case after case.
    void Write(const std::string& xml) { vgtest::WriteBytes(dir_ / "vestrigal.xml", xml); }
    // Only the texts of the boxes; the one test that cares checks the captions separately.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& box : plat::test::MessageBoxes()) out.push_back(box.text);
        return out;
    }

    vgtest::TempDir dir_;
    std::string oldCwd_;
};

// The three elements the loader requires; with only these it still loads, and each optional
// element it looks for and does not find raises a fatal box.
const char* kRequired = "<title>T</title><windowtitle>W</windowtitle><description>D</description>";

// With only the required elements, eight optional lookups fail in reading order, each leaving its
// default: data folder "data", 800 by 600 at 32 bits and 60 frames, version 0.
TEST_F(DefinitionTest, OnlyRequiredElementsGivesDefaultsAndEightMessagesInOrder) {
    Write(kRequired);
    CDefaultSettings def("vestrigal.xml");
    EXPECT_EQ(def.loaded, 1);
    EXPECT_EQ(def.GetTitle(), "T");
    EXPECT_EQ(def.GetWindowTitle(), "W");
    EXPECT_EQ(def.width, 800);
    EXPECT_EQ(def.height, 600);
    EXPECT_EQ(def.bpp, 32);
    EXPECT_EQ(def.fps, 60);
    EXPECT_EQ(def.GetDataFolder(), "data");
    EXPECT_EQ(def.GetSaveFolder(), "\\Pastelgrid\\Game\\");
    EXPECT_EQ(def.version, 0);
    std::vector<std::string> expected = {
        "初期化中:データフォルダの取得に失敗しました",
        "初期化中:セーブ名の取得に失敗しました",
        "初期化中:設定ファイル名の取得に失敗しました",
        "初期化中:画面解像度の取得に失敗しました",
        "初期化中:インフォメーションURLの取得に失敗しました",
        "初期化中:アップデートURLの取得に失敗しました",
        "初期化中:アップデートインフォメーションの取得に失敗しました",
        "初期化中:アップデートファイル情報の取得に失敗しました",
    };
    EXPECT_EQ(Messages(), expected);
    // Every one of these boxes carries the same fatal-error caption.
    for (const auto& box : plat::test::MessageBoxes()) EXPECT_EQ(box.caption, "致命的エラー");
}

TEST_F(DefinitionTest, MissingRequiredElementStopsWithOneMessage) {
    // With windowtitle missing, loading stops at once with a single box and loaded 0.
    Write("<title>T</title><description>D</description><datafolder>x</datafolder>");
    CDefaultSettings def("vestrigal.xml");
    EXPECT_EQ(def.loaded, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"初期化中:ゲームタイトルの読み込みに失敗しました"});
    EXPECT_EQ(def.GetDataFolder(), "data");  // nothing after the missing element was read
}

// The version is shown as a number over 100 with two decimals (123 gives "version 1.23"); text
// that is no number gives 0 and "0.00"; with no version element the title has no suffix.
TEST_F(DefinitionTest, VersionSuffixAndScreenAttributes) {
    struct Case {
        std::string extra;
        std::string title;
        int version;
        int fps;
    } cases[] = {
        {"<version>123</version>", "W version 1.23", 123, 60},
        {"<version>x</version>", "W version 0.00", 0, 60},
        {"<screen width=\"1280\" height=\"720\" bpp=\"32\"/>", "W", 0, 0},
    };
    // Each case rewrites the file and builds a new loader; the streamed extra text names the case
    // that failed.
    for (const auto& c : cases) {
        Write(std::string(kRequired) + c.extra);
        CDefaultSettings def("vestrigal.xml");
        EXPECT_EQ(def.loaded, 1) << c.extra;
        EXPECT_EQ(def.GetWindowTitle(), c.title) << c.extra;
        EXPECT_EQ(def.version, c.version) << c.extra;
        EXPECT_EQ(def.fps, c.fps) << c.extra;
    }
}

TEST_F(DefinitionTest, FullDefinitionReadsEveryField) {
    Write(std::string(kRequired) +
          "<datafolder>gamedata</datafolder><save folder=\"\\Co\\Game\\\" extension=\"sav\"/>"
          "<setting file=\"system.xml\"/><screen width=\"1024\" height=\"576\" bpp=\"32\" fps=\"30\"/>"
          "<network><information>http://a/i</information><update>http://a/u</update>"
          "<updateinformation>http://a/v.txt</updateinformation>"
          "<updatefile sha256=\"ab\">http://a/up.exe</updatefile></network>"
          "<archivekey>secret</archivekey>");
    CDefaultSettings def("vestrigal.xml");
    EXPECT_EQ(def.loaded, 1);
    // With every element present, no lookup fails and no box is shown.
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(def.GetDataFolder(), "gamedata");
    EXPECT_EQ(def.GetSaveFolder(), "\\Co\\Game\\");
    EXPECT_EQ(def.saveExtension, "sav");
    EXPECT_EQ(def.GetSettingFile(), "system.xml");
    EXPECT_EQ(def.width, 1024);
    EXPECT_EQ(def.fps, 30);
    EXPECT_EQ(def.GetUpdateInformationUrl(), "http://a/v.txt");
    EXPECT_EQ(def.GetUpdateFileUrl(), "http://a/up.exe");
    EXPECT_EQ(def.updateFileSha256, "ab");
    EXPECT_EQ(def.archiveKey, "secret");
}

// The ranking server is optional: without the element, or with an unusable port, the defaults
// stand.
TEST_F(DefinitionTest, RankingServerElementIsOptional) {
    // A host without a port takes 80; the out-of-range port 70000 and port 0 are refused, and with
    // them the empty host, leaving both defaults.
    struct Case {
        std::string extra;
        std::string host;
        int port;
    } cases[] = {
        {"", CDefaultSettings::kDefaultRankingHost, 80},
        {"<ranking host=\"127.0.0.1\" port=\"8080\"/>", "127.0.0.1", 8080},
        {"<ranking host=\"rank.example\"/>", "rank.example", 80},
        {"<ranking host=\"\" port=\"70000\"/>", CDefaultSettings::kDefaultRankingHost, 80},
        {"<ranking port=\"0\"/>", CDefaultSettings::kDefaultRankingHost, 80},
    };
    for (const auto& c : cases) {
        Write(std::string(kRequired) + c.extra);
        CDefaultSettings def("vestrigal.xml");
        EXPECT_EQ(def.rankingHost, c.host) << c.extra;
        EXPECT_EQ(def.rankingPort, c.port) << c.extra;
    }
}

TEST_F(DefinitionTest, MissingOrBrokenFileNamesTheFile) {
    // No file at all: the box names only the file, with no line.
    CDefaultSettings missing("vestrigal.xml");
    EXPECT_EQ(missing.loaded, 0);
    Write("<title>unclosed");
    CDefaultSettings broken("vestrigal.xml");
    EXPECT_EQ(broken.loaded, 0);
    Write(
        "<title>a</title>\n<windowtitle>b</windowtitle>\n<datafolder>data</datafolde>\n<version>1</"
        "version>\n");
    CDefaultSettings endTag("vestrigal.xml");
    EXPECT_EQ(endTag.loaded, 0);
    // A file that is there but no XML document is named with the line and the parser's reason.
    const std::vector<std::string> expected = {
        "vestrigal.xml 読み込みに失敗しました",
        "vestrigal.xml(1行目)\n読み込みに失敗しました(XMLの誤り: Error reading Element value.)",
        "vestrigal.xml(3行目)\n読み込みに失敗しました(XMLの誤り: Error reading end tag.)"};
    EXPECT_EQ(Messages(), expected);
}

// The fixture: a definition nested 40,000 elements deep (about 280 KB). It is refused with the
// usual message before the recursive parser can run out of stack; a modest nesting still loads.
TEST_F(DefinitionTest, DeeplyNestedDefinitionIsRefused) {
    std::string deep;
    for (int i = 0; i < 40000; ++i) deep += "<a x='1'>";
    Write(deep);
    CDefaultSettings refused("vestrigal.xml");
    EXPECT_EQ(refused.loaded, 0);
    EXPECT_EQ(
        Messages(),
        std::vector<std::string>{
            "vestrigal.xml(1行目)\n読み込みに失敗しました(XMLの誤り: elements nested deeper than 256)"});

    std::string modest;
    // 100 levels, well under the 256-level limit, load normally after the required elements.
    for (int i = 0; i < 100; ++i) modest += "<n>";
    for (int i = 0; i < 100; ++i) modest += "</n>";
    Write(std::string(kRequired) + modest);
    CDefaultSettings loaded("vestrigal.xml");
    EXPECT_NE(loaded.loaded, 0);
}

}  // namespace
