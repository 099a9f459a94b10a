// Writes the demo's shooting episode into its data folder: the shooting game's sample data (every
// file the shooting world loads) with the demo's own two stages added to the stage script, and the
// episode's own pictures (the hangar where the story hands over, the frame round the shooting view,
// the two stages' skies and ground).
// Sample files whose folders the demo already has under another case (the demo's "System") go into
// the existing folder, so the data never holds two folders that differ only in case.
//
//   vgdemoshooting <data folder>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"
#include "tools/shootingdata/shooting_data_writer.h"

namespace {

using vgdemo::Picture;
using vgdemo::Save;

// The demo's stages, read after the sample's script in the same chunk: they use its local helpers
// (wait, look, drift) and enemy functions, and take the place of its Stage1 and Stage2.
constexpr const char* kDemoStages = R"(
-- The demo's episode: the story hands over with TOLVIMAREX 2 and reads the result back.
local function DemoScenery(far, near)
  BackGround_SetScrollSpeed(-3, 0, 0)
  BackGround_LoadPicture2(far, 0, 0, 8)
  BackGround_LoadPicture(near, 0, 400, 2, 2, 2)
end

-- The tally stays `hold` frames, then the screen goes black and the tally hands over.
local function DemoClear(hold)
  Bullet_AllClear()
  Shooting_StageClear()
  wait(hold)
  Screen_BlackOut()
  while true do coroutine.yield() end
end

-- A scout that flies in, fires its BulletML pattern and drops an item when shot down.
function DemoScout(motion, x, y, z, pattern)
  look(6, 300)
  StgEnemy_SetItemType(0)
  Bullet_CreateML(pattern)
  drift(x, y, 3)
end

-- The guardian of the second stage: its life gauge fills, it sways and fires the fan, and once in
-- place its emitters throw lettered walls of bullets, by turns above and below the way ahead.
-- Shot down, it starts the tally itself; `demo_guardian_beat` counts its frames so the stage
-- sees it gone.
demo_guardian_beat = 0
function DemoGuardian(motion, x, y, z, param)
  StgEnemy_LoadLifeGauge("boss\\lifebar\\bosslifebar01.png", 16, 16)
  StgEnemy_SetLifeGaugeNo(0)
  look(60, 5000)
  Bullet_CreateML(1)
  local t = 0
  while true do
    demo_guardian_beat = demo_guardian_beat + 1
    if x > 300 then
      x = x - 4
    elseif t % 120 == 0 then
      Bullet_Pattern1(0, 0, 0.6, 0.08)
    elseif t % 120 == 60 then
      Bullet_Pattern2(0, 0, 0.4, 0.08)
    end
    t = t + 1
    StgEnemy_SetPosition(x, 60 * math.sin(t / 40))
    coroutine.yield()
  end
end

-- Waits until the guardian has not moved for ten frames running.
local function DemoWaitForGuardian()
  local last, still = -1, 0
  while still < 10 do
    if demo_guardian_beat == last then still = still + 1 else still = 0 end
    last = demo_guardian_beat
    coroutine.yield()
  end
end

function PreloadStage2()
  System_PreloadSprite("enemy\\zako\\zako.ssf")
end

function Stage1()
  Random_SetSeed("demo-stage1")
  g_zako = Sprite_Load("enemy\\zako\\zako.ssf")
  DemoScenery("demo\\shooting\\sky1.png", "demo\\shooting\\ground1.png")
  StgPlayer_Create()
  wait(30)
  for i = 0, 3 do
    StgEnemy_Create("DemoScout", 0, 560, -120 + 80 * i, i % 2)
    wait(16)
  end
  wait(150)
  DemoClear(150)
end

function Stage2()
  Random_SetSeed("demo-stage2")
  g_zako = Sprite_Load("enemy\\zako\\zako.ssf")
  DemoScenery("demo\\shooting\\sky2.png", "demo\\shooting\\ground2.png")
  StgPlayer_Create()
  wait(20)
  -- The navigator talks in the stage's message box; each line waits for the shot button.
  NamePlate("text\\face\\navigator.png")
  Text("この先に守り手がいるよ。よく狙って撃ってね。")
  while not GetPrompt() do coroutine.yield() end
  Text("撃ち落とせば、今日の空はおしまい。")
  while not GetPrompt() do coroutine.yield() end
  CloseTextWindow()
  StgEnemy_CreateBoss("DemoGuardian", 600, 0)
  DemoWaitForGuardian()
  wait(240)
  Screen_BlackOut()
  while true do coroutine.yield() end
end
)";

// Sky: a vertical gradient from `top` to `bottom` with a few light dots for stars or birds.
std::vector<uint8_t> Sky(int w, int h, uint32_t top, uint32_t bottom, uint32_t dots) {
    auto mix = [](uint32_t a, uint32_t b, double t) {
        uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const double va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
            out |= static_cast<uint32_t>(va + (vb - va) * t + 0.5) << shift;
        }
        return out;
    };
    return Picture(w, h, [=](int x, int y) -> uint32_t {
        if ((x * 7 + y * 13) % 541 == 0 && (x / 3 + y) % 5 == 0) return dots;
        return mix(top, bottom, static_cast<double>(y) / (h - 1));
    });
}

// Ground: a band of rolling hills of `fill`, its ridge lighter, transparent above.
std::vector<uint8_t> Ground(int w, int h, uint32_t fill, uint32_t ridge, double waves) {
    return Picture(w, h, [=](int x, int y) -> uint32_t {
        const double crest = h * 0.35 + h * 0.2 * std::sin(x * waves * 6.283185307179586 / w);
        if (y < crest) return 0u;
        return y < crest + 4 ? ridge : fill;
    });
}

// The hangar where the story hands over: a dark hall with a lit runway and its lamps.
std::vector<uint8_t> Hangar() {
    return Picture(1280, 720, [](int x, int y) -> uint32_t {
        if (y > 480 && std::abs(x - 640) < (y - 440) * 1.2) {
            if ((y / 24) % 2 == 0 && std::abs(x - 640) < 6) return 0xFFF0E080u;
            return 0xFF505868u;
        }
        if (y > 120 && y < 140 && x % 160 < 40) return 0xFFFFF0C0u;
        return 0xFF000000u | uint32_t(20 + y / 24) << 16 | uint32_t(24 + y / 20) << 8 | uint32_t(40 + y / 16);
    });
}

// The frame around the shooting view while a stage plays: the 1024 x 576 middle stays clear.
std::vector<uint8_t> ViewFrame() {
    return Picture(1280, 720, [](int x, int y) -> uint32_t {
        const int dx = x < 128 ? 128 - x : x >= 1152 ? x - 1151 : 0;
        const int dy = y < 72 ? 72 - y : y >= 648 ? y - 647 : 0;
        const int d = dx > dy ? dx : dy;
        if (d == 0) return 0u;
        if (d <= 3) return 0xFFC0A060u;
        return 0xFF000000u | uint32_t(16 + d / 8) << 16 | uint32_t(18 + d / 8) << 8 | uint32_t(30 + d / 6);
    });
}


}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemoshooting <data folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const std::string script = vgshooting::SampleScript() + kDemoStages;
    bool ok = vgshooting::WriteSampleData([&](const std::string& name, const std::vector<uint8_t>& bytes) {
        if (name == "scripts\\script.x") return Save(vgdemo::OnDisk(dir, name), script);
        return Save(vgdemo::OnDisk(dir, name), bytes);
    });
    const std::string own = vgdemo::OnDisk(dir, "demo\\shooting\\");
    ok = ok && Save(own + "hangar.png", Hangar());
    ok = ok && Save(own + "frame.png", ViewFrame());
    ok = ok && Save(own + "sky1.png", Sky(1280, 576, 0xFF3068B0u, 0xFFA8D0F0u, 0xFFFFFFFFu));
    ok = ok && Save(own + "ground1.png", Ground(2048, 176, 0xFF3C7038u, 0xFF78B060u, 3));
    ok = ok && Save(own + "sky2.png", Sky(1280, 576, 0xFF301848u, 0xFFE08858u, 0xFFFFE0A0u));
    ok = ok && Save(own + "ground2.png", Ground(2048, 176, 0xFF402838u, 0xFF906070u, 2));
    if (!ok) std::fprintf(stderr, "vgdemoshooting: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
