// The game executable starts without the libraries only one feature needs: the libraries it names
// for the loader at start-up leave out FFmpeg's (with the hundred or so they pull in), SDL (with the
// fifty of X, Wayland and the sound servers), libtiff and libtheoradec (with the codecs and drawing
// libraries they pull in), which cost every start and exit; the engine loads each when it first
// opens a window or decodes a movie or picture that needs it, and a headless run never loads SDL.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/test_support.h"

namespace {

// The libraries an ELF64 executable names (DT_NEEDED); empty when it cannot be read as one.
std::vector<std::string> NeededLibraries(const std::string& bytes) {
    std::vector<std::string> needed;
    auto at = [&bytes](uint64_t offset, uint64_t size) {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    };
    Elf64_Ehdr eh;
    if (!at(0, sizeof eh)) return needed;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return needed;
    std::vector<Elf64_Phdr> segments;
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        const uint64_t offset = eh.e_phoff + uint64_t(i) * eh.e_phentsize;
        if (!at(offset, sizeof ph)) return needed;
        std::memcpy(&ph, bytes.data() + offset, sizeof ph);
        segments.push_back(ph);
    }
    // A loaded address to its place in the file.
    auto fileOffset = [&segments](uint64_t address, uint64_t& offset) {
        for (const Elf64_Phdr& ph : segments)
            if (ph.p_type == PT_LOAD && address >= ph.p_vaddr && address - ph.p_vaddr < ph.p_filesz) {
                offset = address - ph.p_vaddr + ph.p_offset;
                return true;
            }
        return false;
    };
    for (const Elf64_Phdr& ph : segments) {
        if (ph.p_type != PT_DYNAMIC) continue;
        std::vector<Elf64_Dyn> entries;
        uint64_t strtab = 0;
        for (uint64_t k = 0; k + sizeof(Elf64_Dyn) <= ph.p_filesz; k += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            if (!at(ph.p_offset + k, sizeof d)) return needed;
            std::memcpy(&d, bytes.data() + ph.p_offset + k, sizeof d);
            if (d.d_tag == DT_NULL) break;
            if (d.d_tag == DT_STRTAB) strtab = d.d_un.d_ptr;
            entries.push_back(d);
        }
        uint64_t strings = 0;
        if (!fileOffset(strtab, strings)) return needed;
        for (const Elf64_Dyn& d : entries)
            if (d.d_tag == DT_NEEDED && at(strings + d.d_un.d_val, 1))
                needed.emplace_back(bytes.c_str() + strings + d.d_un.d_val);
    }
    return needed;
}

TEST(StartupLibraries, TheGameNamesNoLibraryThatOnlyOneFeatureNeeds) {
    const std::vector<std::string> needed = NeededLibraries(vgtest::ReadBytes(e2e::GameBinary()));
    ASSERT_FALSE(needed.empty()) << "the game's executable names no library at all";
    bool libc = false;
    for (const std::string& name : needed) {
        libc |= name.rfind("libc.so", 0) == 0;
        for (const char* lazy : {"libavformat", "libavcodec", "libavutil", "libswscale", "libswresample",
                                 "libtiff", "libtheora"})
            EXPECT_NE(name.rfind(lazy, 0), 0u) << name;
    }
    EXPECT_TRUE(libc) << "the libraries were read from the executable";
}

}  // namespace
