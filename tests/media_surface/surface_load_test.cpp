// Loading pictures and movies: paths, the "cg2" fallback, failures, movies and their alpha
// switch, per-pixel alpha reads.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/util/paths.h"
#include "core/util/text.h"
#include "platform/files/files.h"
#include "platform/gfx/image.h"
#include "platform/plat_test.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/theora_encode.h"

namespace {

using mediatest::Coord;
using mediatest::MediaTest;

std::string ErrorBoxes() {
    std::string all;
    for (const auto& b : plat::test::MessageBoxes()) all += b.caption + ": " + b.text + "\n";
    return all;
}

// What the disk holds at `disk` and what reading and decoding it gives: said where a load failed.
std::string WhatTheFileGives(const std::string& disk) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(disk, ec);
    std::string out =
        disk + ": " + (ec ? "not on the disk (" + ec.message() + ")" : std::to_string(size) + " bytes");
    auto bytes = plat::ReadWholeFile(disk);
    if (!bytes.ok()) return out + ", not read: " + bytes.error;
    auto img = plat::gfx::DecodeImage(bytes.value.data(), bytes.value.size());
    return out + (img.ok() ? ", decoded" : ", not decoded: " + img.error);
}

std::string Tail(const std::string& s, size_t n) {
    return s.size() < n ? s : s.substr(s.size() - n);
}

TEST_F(MediaTest, MissingCgPictureIsTakenFromCg2AndNamedSo) {
    WritePicture("cg2\\ev01.png", 4, 3, Coord);
    CSurface s;
    ASSERT_TRUE(s.Load(false, false, true, "CG\\EV01.png"))
        << ErrorBoxes() << WhatTheFileGives(DataDiskPath("cg2\\ev01.png"));
    EXPECT_TRUE(s.loaded);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 3);
    EXPECT_EQ(Tail(s.name, 13), "\\cg2\\ev01.png");
    EXPECT_EQ(s.name[0], '\\');  // the normalised full path
    EXPECT_TRUE(plat::test::MessageBoxes().empty());

    // Present in "cg\" itself: no fallback.
    WritePicture("cg\\ev01.png", 2, 2, Coord);
    ASSERT_TRUE(s.Load(false, false, true, "cg\\ev01.png"));
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(Tail(s.name, 12), "\\cg\\ev01.png");
}

TEST_F(MediaTest, MissingPictureIsReportedAndLeavesTheSurfaceEmpty) {
    WritePicture("ok.png", 3, 3, Coord);
    CSurface s;
    ASSERT_TRUE(s.Load(false, false, true, "ok.png"));
    // The box names the file asked for (lower-cased, before the "cg2" retry) as a disk path.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"pic\\None.png", "/data/pic/none.png"}, {"cg\\gone.png", "/data/cg/gone.png"}};
    for (const auto& c : cases) {
        plat::test::ClearMessageBoxes();
        EXPECT_FALSE(s.Load(false, false, true, c.name));
        EXPECT_FALSE(s.loaded);
        EXPECT_EQ(s.images[0], -1);
        auto boxes = plat::test::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].caption, "致命的エラー");
        EXPECT_EQ(boxes[0].text, "CSurface::\"" + dir_.path() + c.shown + "\" File not found ");
    }
    // The empty surface draws nothing.
    s.Draw(0, 0, 1.0f, 0);
    EXPECT_FALSE(Drawn(0, 0));
}

// A file that is there but gives no picture says what is wrong with it, not "File not found": a
// text file saved under a picture's name is no picture; a picture cut short or spoilt is damaged,
// with the decoder's reason (also when the "cg2" retry finds no file).
TEST_F(MediaTest, AFileThatIsNoPictureOrIsDamagedSaysSo) {
    WritePicture("good.png", 8, 8, Coord);
    const std::string png = vgtest::ReadBytes(DataDiskPath("good.png"));
    std::string spoilt = png;
    spoilt[spoilt.size() - 20] = char(spoilt[spoilt.size() - 20] ^ 0x55);  // inside the pixel data
    const struct {
        const char* name;
        std::string bytes;
        const char* says;  // after "CSurface::"<disk path>" "
    } cases[] = {
        {"mika.png", "This is a text file, saved with a picture's name.\r\n",
         "is not a picture: its content is no PNG, JPEG, BMP or TIFF, nor a movie"},
        {"empty.png", "", "is not a picture: its content is no PNG, JPEG, BMP or TIFF, nor a movie"},
        {"cut.png", png.substr(0, 60), "is damaged: PNG: "},
        {"spoilt.png", spoilt, "is damaged: PNG: "},
        {"cg\\cut.png", png.substr(0, 60), "is damaged: PNG: "},
        {"cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), "is damaged: JPEG: "},
        {"cut.bmp", "BM" + std::string(20, '\x7f'), "is damaged: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vgtest::WriteBytes(DataDiskPath(c.name), c.bytes);
        plat::InvalidatePathCache();
        plat::test::ClearMessageBoxes();
        CSurface s;
        EXPECT_FALSE(s.Load(false, false, true, c.name));
        const auto boxes = plat::test::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << ErrorBoxes();
        std::string shown = std::string(c.name);
        for (char& ch : shown)
            if (ch == '\\') ch = '/';
        const std::string head = "CSurface::\"" + dir_.path() + "/data/" + shown + "\" ";
        EXPECT_EQ(boxes[0].text.substr(0, head.size()), head) << boxes[0].text;
        EXPECT_EQ(boxes[0].text.substr(std::min(head.size(), boxes[0].text.size()), std::strlen(c.says)),
                  c.says)
            << boxes[0].text;
    }
}

// A name given by the game's data stays inside the data folder, as the script API holds its names
// (a file outside it is there, and is not read); a symbolic link the maker placed inside the folder
// is followed.
TEST_F(MediaTest, ADataNameThatLeavesTheDataFolderIsRefusedButALinkInsideIsFollowed) {
    WritePicture("..\\outside.png", 3, 3, Coord);
    for (const char* name : {"..\\outside.png", "pictures\\..\\..\\outside.png", "pictures/../../outside.png",
                             "\\outside.png"}) {
        SCOPED_TRACE(name);
        plat::test::ClearMessageBoxes();
        CSurface s;
        EXPECT_FALSE(s.Load(false, false, true, name));
        const auto boxes = plat::test::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "CSurface::\"" + std::string(name) + "\" is outside the data folder and is not read");
    }
    std::filesystem::create_directories(DataDiskPath("shared"));
    std::filesystem::create_symlink(dir_.path() + "/outside.png", DataDiskPath("shared\\linked.png"));
    plat::InvalidatePathCache();
    plat::test::ClearMessageBoxes();
    CSurface s;
    EXPECT_TRUE(s.Load(false, false, true, "shared\\linked.png")) << ErrorBoxes();
    EXPECT_EQ(s.width, 3);
}

TEST_F(MediaTest, PathOutsideTheDataFolderIsTakenAsGiven) {
    WritePicture("elsewhere\\p.png", 5, 2, Coord);
    CSurface s;
    ASSERT_TRUE(s.Load(false, false, false, DataDiskPath("elsewhere\\p.png"))) << ErrorBoxes();
    EXPECT_EQ(s.width, 5);
}

TEST_F(MediaTest, PixelAlphaComesFromTheFileAndIsZeroOutsideOrUnloaded) {
    WritePicture("alpha.png", 3, 2,
                 [](int x, int y) { return uint32_t(x * 100 + y * 10) << 24 | 0x123456u; });
    CSurface s;
    EXPECT_EQ(s.GetPixelAlpha(0, 0), 0);
    ASSERT_TRUE(s.Load(false, false, true, "alpha.png"));
    const struct {
        int x, y, a;
    } cases[] = {{0, 0, 0}, {2, 0, 200}, {1, 1, 110}, {2, 1, 210}, {3, 0, 0}, {-1, 0, 0}, {0, 2, 0}};
    for (const auto& c : cases) EXPECT_EQ(s.GetPixelAlpha(c.x, c.y), c.a) << c.x << "," << c.y;
    EXPECT_NE(s.softImage, -1);
    s.Release();
    EXPECT_EQ(s.softImage, -1);
    EXPECT_EQ(s.GetPixelAlpha(2, 1), 0);
}

class MovieTest : public MediaTest {
protected:
    void WriteMovie(const std::string& name, int frames) {
        auto bytes = videotest::EncodeTheora(32, 16, frames, 30, 1, 30, [](int, int x, int) {
            return x < 16 ? videotest::Yuv{200, 128, 128} : videotest::Yuv{60, 128, 128};
        });
        vgtest::WriteBytes(DataDiskPath(name), std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(MovieTest, MovieStartsAtOnceWithItsFrameCount) {
    WriteMovie("movie\\op.ogv", 4);
    plat::SetMovieRightHalfAlpha(false);
    CSurface s;
    ASSERT_TRUE(s.Load(false, true, true, "movie\\op.ogv")) << ErrorBoxes();
    EXPECT_TRUE(s.movie);
    EXPECT_EQ(s.movieFrameCount, 4);
    EXPECT_EQ(s.width, 32);
    EXPECT_EQ(plat::MovieState(s.images[0]), 1);
    s.Release();
    EXPECT_FALSE(s.movie);
    EXPECT_EQ(s.movieFrameCount, 0);
    EXPECT_EQ(s.images[0], -1);

    // A picture is no movie.
    WritePicture("still.png", 2, 2, Coord);
    ASSERT_TRUE(s.Load(false, true, true, "still.png"));
    EXPECT_FALSE(s.movie);
}

TEST_F(MovieTest, RightHalfAlphaByFlagOrNameStaysSetForLaterMovies) {
    WriteMovie("movie\\a.ogv", 2);
    WriteMovie("movie\\b(A).ogv", 2);
    const struct {
        bool flag;
        const char* name;
        int width;
    } cases[] = {{false, "movie\\a.ogv", 32},
                 {true, "movie\\a.ogv", 16},
                 {false, "movie\\b(A).ogv", 16},
                 {false, "movie\\a.ogv", 32}};
    for (const auto& c : cases) {
        CSurface s;
        ASSERT_TRUE(s.Load(c.flag, false, true, c.name)) << ErrorBoxes();
        EXPECT_EQ(s.width, c.width) << c.name << " " << c.flag;
        EXPECT_EQ(plat::MovieRightHalfAlpha(), c.width == 16);
    }
}

// The folders a game sits in are of the player's or the maker's choosing: one whose name ends in
// "cg" (the data folder, or the folder the game is installed in) or holds "(a)" is not taken for
// part of a picture's name, so the "cg2" retry rewrites only the name and a movie keeps its alpha
// as its own name says.
TEST_F(MovieTest, AFolderTheGameSitsInIsNotReadAsPartOfAPicturesName) {
    WritePicture("gamecg\\cg2\\ev01.png", 4, 3, Coord);
    WritePicture("installcg\\data\\cg2\\ev02.png", 4, 3, Coord);
    WriteMovie("x(a)\\movie\\op.ogv", 2);
    const std::string root = DataDiskPath("");
    const struct {
        const char* dataFolder;  // under the data folder of the fixture (nullptr: none)
        const char* working;     // the working folder, likewise (nullptr: as it is)
        const char* name;
        const char* loadedFrom;
        int width;
    } cases[] = {
        {"gamecg\\", nullptr, "cg\\ev01.png", "/gamecg/cg2/ev01.png", 4},
        {nullptr, "installcg", "data\\cg\\ev02.png", "/installcg/data/cg2/ev02.png", 4},
        {"x(a)\\", nullptr, "movie\\op.ogv", "/x(a)/movie/op.ogv", 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::test::ClearMessageBoxes();
        plat::SetMovieRightHalfAlpha(false);
        if (c.working) SetWorkingDirectoryText(root + c.working);
        g_DataFolder = c.dataFolder ? root + c.dataFolder : std::string();
        CSurface s;
        const bool loaded = s.Load(false, false, c.dataFolder != nullptr, c.name);
        SetWorkingDirectoryText("");
        EXPECT_TRUE(loaded) << ErrorBoxes();
        if (!loaded) continue;
        EXPECT_EQ(s.width, c.width);
        // The name is the normalised path: lower-cased (but for the working folder), with '\\'.
        std::string name = s.name, expected = root.substr(0, root.size() - 1) + c.loadedFrom;
        for (char& ch : name)
            if (ch == '\\') ch = '/';
        ToLowerSjis(name);
        ToLowerSjis(expected);
        EXPECT_EQ(name, expected);
    }
}

// A movie whose first frame never comes must not hold the game: the platform decodes that
// frame while loading, so the load fails at once with the usual message.
TEST_F(MovieTest, MovieWithoutADecodableFirstFrameFailsTheLoad) {
    WriteMovie("movie\\good.ogv", 3);
    std::string bytes = vgtest::ReadBytes(DataDiskPath("movie\\good.ogv"));
    // The two header pages come first: cut the file after them, and garble the frame data of a
    // copy.
    const std::string frames = "movie\\noframes.ogv";
    const std::string garbled = "movie\\garbled.ogv";
    size_t third = 0;
    for (int i = 0; i < 2; ++i) third = bytes.find("OggS", third + 1);
    ASSERT_NE(third, std::string::npos);
    vgtest::WriteBytes(DataDiskPath(frames), bytes.substr(0, third));
    std::string broken = bytes;
    for (size_t i = third + 40; i < broken.size(); i += 3) broken[i] = static_cast<char>(broken[i] ^ 0x5A);
    vgtest::WriteBytes(DataDiskPath(garbled), broken);

    for (const std::string& name : {frames, garbled}) {
        plat::test::ClearMessageBoxes();
        CSurface s;
        EXPECT_FALSE(s.Load(false, true, true, name)) << name;
        EXPECT_FALSE(s.loaded);
        ASSERT_EQ(plat::test::MessageBoxes().size(), 1u);
        std::string shown = DataDiskPath(name);
        EXPECT_EQ(plat::test::MessageBoxes()[0].text,
                  "CSurface::\"" + shown + "\" is damaged: a movie whose first frame does not decode");
    }
}

}  // namespace
