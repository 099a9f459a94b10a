// Settings and container files on disk: exact bytes written, read back, missing files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codec/container.h"
#include "core/config/ini.h"
#include "tests/support/test_support.h"

namespace {

// Engine-style path of a file in a test folder.
using vgtest::EngineForm;

// Loading a missing file fails but keeps the path, so a later Save with no argument writes there.
// The expected bytes put MUTE before VOLUME, the reverse of the order they were set.
TEST(IniFile, SavesExactBytesAndReadsThemBack) {
    vgtest::TempDir dir;
    const std::string path = EngineForm(dir / "vestrigal.ini");
    CIniFile ini;
    EXPECT_FALSE(ini.Load(path));
    EXPECT_EQ(ini.fileName(), path) << "the name is kept for Save even when the file is missing";
    ini.SetInt("AUX", "VOLUME", 42);
    ini.SetBool("AUX", "MUTE", 1);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(vgtest::ReadBytes(dir / "vestrigal.ini"),
              "//- vestrigal2.0 config\r\n\r\n[AUX]\r\nMUTE=1\r\nVOLUME=42\r\n\r\n");

    // A file longer than one read block, with Windows line ends, loads whole.
    std::string text = "[BIG]\r\n";
    // Each value is three times its key number, so KEY399 must read 1197 and KEY200 must read 600;
    // finding the last key shows no line was lost across read blocks.
    for (int i = 0; i < 400; ++i) text += "KEY" + std::to_string(i) + "=" + std::to_string(i * 3) + "\r\n";
    vgtest::WriteBytes(dir / "big.ini", text);
    CIniFile big;
    ASSERT_TRUE(big.Load(EngineForm(dir / "big.ini")));
    // v starts at -1 so that a failed lookup leaves a visibly wrong value.
    int32_t v = -1;
    big.GetInt("BIG", "KEY399", v);
    EXPECT_EQ(v, 1197);
    std::string raw;
    ASSERT_TRUE(big.Find("BIG", "KEY200", raw));
    EXPECT_EQ(raw, "600");
}

TEST(ContainerFile, WritesAndLoadsRecords) {
    vgtest::TempDir dir;
    const std::string path = EngineForm(dir / "savedata/rec.vgz");
    // Only two bytes are nonzero, which gives the writer a record it can pack.
    std::vector<uint8_t> rec(2000, 0);
    rec[5] = 9;
    rec[1999] = 1;
    EXPECT_EQ(LoadContainerFile(path, rec.size()).status, ContainerStatus::Missing);
    // A nonzero return means failure: the writer does not create the folder itself.
    EXPECT_NE(WriteContainerFile(path, rec.data(), rec.size()), 0) << "the folder does not exist yet";
    vgtest::WriteBytes(dir / "SaveData/other.txt", "");  // start-up makes "SaveData"; any case finds it
    ASSERT_EQ(WriteContainerFile(path, rec.data(), rec.size()), 0);
    std::string bytes = vgtest::ReadBytes(dir / "SaveData/rec.vgz");
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("vlz\0", 4));
    EXPECT_EQ(bytes[12], 1) << "a mostly empty record is packed";
    ContainerRead r = LoadContainerFile(path, rec.size());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.record, rec);
    // Asking for 1999 bytes when 2000 are stored gives SizeMismatch rather than a trimmed record.
    EXPECT_EQ(LoadContainerFile(path, 1999).status, ContainerStatus::SizeMismatch);
    // With its last three bytes cut off, the file must be reported Damaged, not Missing.
    vgtest::WriteBytes(dir / "SaveData/rec.vgz", bytes.substr(0, bytes.size() - 3));
    EXPECT_EQ(LoadContainerFile(path, rec.size()).status, ContainerStatus::Damaged);
}

}  // namespace
