/*
 * Helpers shared by the command tests: they write solid-colour PNGs into the harness's data
 * folder, collect the texts of message boxes the engine has shown, and count live tasks of a kind.
 * CommandsTest adds frame stepping, variable, pixel and layer lookups, all read through its
 * harness h, so they only make sense after Start.
 */
#include "tests/adv_commands/commands_fixture.h"

#include <filesystem>

#include "core/task/task.h"
#include "platform/gfx/raster.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/support/test_support.h"

namespace advcmd {

CommandsTest::CommandsTest() = default;
CommandsTest::~CommandsTest() = default;

// Backslashes become slashes so a name such as "chara\\aki\\face.png" lands in nested folders; the
// buffer holds w*height copies of argb, with the count taken in size_t.
void WritePictureTo(vgtest::AdvHarness& harness, const std::string& name, int w, int height, uint32_t argb) {
    std::string disk = name;
    for (char& c : disk)
        if (c == '\\') c = '/';
    const std::string path = harness.DataDisk() + disk;
    // Keeps everything up to and including the last slash, so every parent folder exists before
    // the PNG is written.
    std::filesystem::create_directories(path.substr(0, path.rfind('/') + 1));
    ASSERT_TRUE(
        vgtest::WritePngFile(path, std::vector<uint32_t>(size_t(w) * size_t(height), argb), w, height));
}

std::vector<std::string> EngineBoxes() {
    std::vector<std::string> out;
    for (const auto& box : plat::test::MessageBoxes()) out.push_back(box.text);
    return out;
}

int TasksOfKind(int32_t kind) {
    int n = 0;
    ForEachTaskOfKind(kind, [&](Task*) { ++n; });
    return n;
}

void CommandsTest::Start(std::string_view text) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf(text)));
}

// Checks after each frame it runs, so a variable set during the first frame gives 1, and a value
// already present before the call still costs one frame; limit + 1 marks a value that was never
// reached.
int CommandsTest::FramesUntil(const char* variable, double value, int limit) {
    for (int n = 1; n <= limit; ++n) {
        Run(1);
        if (Var(variable) == value) return n;
    }
    return limit + 1;
}

double CommandsTest::Var(const char* name) const {
    return h.engine()->GetVariable(name);
}

uint32_t CommandsTest::Pixel(int x, int y) const {
    const auto* s = plat::gfx::LookupSurface(h.main().mainSurface);
    // Row-major lookup with the stride counted in pixels; the mask drops the top byte, so kRed's
    // 0xFFFF0000 reads as 0xFF0000.
    return s->pixels[y * s->stride + x] & 0xFFFFFF;
}

IAdvLayer* CommandsTest::Layer(int n) const {
    return h.engine()->LayerAt(n);
}

CAdvLayer* CommandsTest::Real(int n) const {
    // Null when the slot is empty or when its layer is not a CAdvLayer.
    return dynamic_cast<CAdvLayer*>(Layer(n));
}

}  // namespace advcmd
