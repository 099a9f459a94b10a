// The four sprites of the adventure's effect holder, generated: a soft disc each (explosion
// orange, glow white, fire red; the small flash a plain picture), the profiles with two one-shot
// motions (slots 0 and 1) that grow and turn the disc over 30 frames. Used by the test harness
// and the demo's material writer. Header only, so that the tools need no test library.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/frame_dump.h"
#include "tests/support/ssad_writer.h"

namespace vgtest {

struct GeneratedFile {
    std::string name;  // relative to the data folder, '/' separators
    std::string bytes;
};

inline std::string SoftDiscPng(int size, uint32_t rgb) {
    std::vector<uint32_t> px(static_cast<size_t>(size) * size);
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            const double t = 1.0 - std::sqrt(dx * dx + dy * dy) / r;
            px[static_cast<size_t>(y) * size + x] =
                t <= 0 ? 0u : uint32_t(static_cast<int>(255 * t)) << 24 | rgb;
        }
    plat::gfx::Surface s{px.data(), size, size, size, true};
    std::vector<uint8_t> png = plat::detail::EncodePng(s);
    return std::string(png.begin(), png.end());
}

// A one-shot of `frames` frames at 60 a second: the disc (size x size, centred) grows from
// half to one and a half times its size and turns a quarter.
inline std::string GrowingDiscMotion(int size, int frames) {
    SsadWriter w(SsadWriter::Header{204800, static_cast<uint32_t>(frames), 0, 2, 60, 1000});
    w.Part(1).Ids(-1, -1).Name("root").Flags("HIDE", {{0, 0}});
    w.Part(0)
        .Ids(0, -1, 0)
        .Name("disc")
        .Area(0, 0, size, size)
        .Origin(size / 2, size / 2)
        .Flags("HIDE", {{0, 0}});
    w.Values("SCAX", {{0, 500}, {frames - 1, 1500}})
        .Values("SCAY", {{0, 500}, {frames - 1, 1500}})
        .Values("ANGL", {{0, 0}, {frames - 1, 1571}})
        .Values("PRIO", {{0, 0}});
    return w.bytes();
}

inline std::vector<GeneratedFile> EffectHolderFiles() {
    constexpr int kSize = 32, kFrames = 30;
    std::vector<GeneratedFile> files;
    const struct {
        const char* folder;
        const char* stem;
        uint32_t rgb;
    } profiles[] = {
        {"explosion", "explosion1", 0xFFA040u}, {"glow", "glow1", 0xFFFFFFu}, {"fire", "fire1", 0xFF4020u}};
    for (const auto& p : profiles) {
        const std::string dir = std::string("System/programEffects/") + p.folder + "/";
        const std::string stem = p.stem;
        files.push_back({dir + stem + ".png", SoftDiscPng(kSize, p.rgb)});
        files.push_back({dir + stem + "_a.ssad", GrowingDiscMotion(kSize, kFrames)});
        files.push_back({dir + stem + "_b.ssad", GrowingDiscMotion(kSize, kFrames)});
        files.push_back({dir + stem + ".ssf", "[Source]\r\nlist_max=1\r\n1=.\\" + stem +
                                                  ".png\r\n[Motion]\r\nlist_max=2\r\n1=.\\" + stem +
                                                  "_a.ssad\r\n2=.\\" + stem + "_b.ssad\r\n"});
    }
    files.push_back({"System/programEffects/flash/smallFlash1.png", SoftDiscPng(64, 0xFFFFFFu)});
    return files;
}

}  // namespace vgtest
