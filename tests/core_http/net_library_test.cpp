// The network library is opened from the program's folder first, else by its name (which finds
// it when the program links it, as the test programs do), and its digest is SHA-256.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "core/app/updater.h"
#include "core/net/net_library.h"
#include "netlib/vgnet.h"
#include "tests/support/test_support.h"

namespace {

// The file the function was loaded from.
std::string FileOf(const void* function) {
    Dl_info info{};
    return dladdr(function, &info) && info.dli_fname ? info.dli_fname : "";
}

TEST(NetLibrary, TheOneBesideTheProgramComesFirstElseTheOneItsNameFinds) {
    const std::string linked = FileOf(reinterpret_cast<const void*>(&vg_net_exchange));
    ASSERT_FALSE(linked.empty());
    vgtest::TempDir folder;
    vgtest::WriteBytes(folder / "libvgnet.so", vgtest::ReadBytes(linked));
    const NetLibrary beside = detail::OpenNetLibrary(folder.path() + "/");
    ASSERT_TRUE(beside.error.empty()) << beside.error;
    EXPECT_EQ(FileOf(reinterpret_cast<const void*>(beside.exchange)), folder / "libvgnet.so");
    EXPECT_EQ(FileOf(reinterpret_cast<const void*>(beside.sha256Hex)), folder / "libvgnet.so");

    const NetLibrary named = detail::OpenNetLibrary(folder / "none/");
    ASSERT_TRUE(named.error.empty()) << named.error;
    EXPECT_EQ(named.exchange, &vg_net_exchange);
    EXPECT_EQ(named.sha256Hex, &vg_net_sha256_hex);
}

TEST(NetLibrary, TheUpdatersDigestIsSha256) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
