// Writes the demo's shooting episode into its data folder: the shooting game's sample data (every
// file the shooting world loads) with the demo's own two stages added to the stage script, and the
// episode's own pictures and music (the hangar where the story hands over, the frame round the
// shooting view, the two stages' skies, clouds and ground, the stages' and the guardian's music).
// Sample files whose folders the demo already has under another case (the demo's "System") go into
// the existing folder, so the data never holds two folders that differ only in case.
//
//   vgdemoshooting <data folder>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/democommon/canvas.h"
#include "tools/democommon/demo_files.h"
#include "tools/democommon/labels.h"
#include "tools/shootingdata/sample_art.h"
#include "tools/shootingdata/sample_sound.h"
#include "tools/shootingdata/shooting_data_writer.h"

namespace {

using vgdemo::Save;

// The demo's stages, read after the sample's script in the same chunk: they use its local helpers
// (wait, look, sprites), and take the place of its Stage1 and Stage2.
constexpr const char* kDemoStages = R"(
-- The demo's episode: the story hands over with TOLVIMAREX 2 and reads the result back.
-- Far sky, drifting clouds and near hills, each layer at its own depth.
local function DemoScenery(far, clouds, near)
  BackGround_SetScrollSpeed(-3, 0, 0)
  BackGround_LoadPicture2(far, 0, 0, 8)
  BackGround_LoadPicture(clouds, 0, 40, 4, 1, 1, -1, 0)
  BackGround_LoadPicture(near, 0, 400, 2, 2, 2)
end

-- The tally shows its rows and the bonus (added at its 600th frame) for `hold` frames, then the
-- screen goes black and the tally hands over.
local function DemoClear(hold)
  Bullet_AllClear()
  Shooting_StageClear()
  wait(hold)
  Screen_BlackOut()
  while true do coroutine.yield() end
end

-- Every enemy of the demo's waves beats once a frame while it lives (an enemy's script ends with
-- it); the stage waits until nothing has beaten for a while before it goes on, so a stage ends by
-- play, never on a timer while enemies live.
demo_beat = 0
local function beat()
  demo_beat = demo_beat + 1
  coroutine.yield()
end

-- Waits until no enemy of the demo has beaten for ten frames running.
local function DemoWaitForField()
  local last, still = -1, 0
  while still < 10 do
    if demo_beat == last then still = still + 1 else still = 0 end
    last = demo_beat
    coroutine.yield()
  end
end

-- Sets the current enemy at (x, y); once inside the field it is gone as soon as it leaves it.
local function place(x, y)
  StgEnemy_SetPosition(x, y)
  if x < 500 then StgEnemy_SetOutSize(48) end
end

-- Flies left by `speed` a frame until it is shot down or leaves the field.
local function fly(x, y, speed)
  while true do
    x = x - speed
    place(x, y)
    beat()
  end
end

-- A scout that flies in, fires its BulletML pattern and drops an item when shot down.
function DemoScout(motion, x, y, z, pattern)
  look(6, 300)
  StgEnemy_SetItemType(0)
  Bullet_CreateML(pattern)
  fly(x, y, 3)
end

-- A scout of a formation: flies in to `stop`, holds there firing, then leaves up or down.
function DemoWing(motion, x, y, z, stop)
  look(8, 400)
  StgEnemy_SetItemType(0)
  Bullet_CreateML(1)
  while x > stop do
    x = x - 4
    place(x, y)
    beat()
  end
  for i = 1, 150 do beat() end
  local dy = y < 0 and -3 or 3
  while true do
    x = x - 2
    y = y + dy
    place(x, y)
    beat()
  end
end

-- The carrier: two turrets ride on it and a launcher sends out sparks from its middle; all of
-- them end with it.
function DemoCarrier(motion, x, y, z, param)
  look(120, 1000, "carrier")
  StgEnemy_SetStatus(1)
  StgEnemy_CreateChild("DemoTurret", 0, 0, -48, 0)
  StgEnemy_CreateChild("DemoTurret", 0, 0, 48, 0)
  StgEnemy_CreateWorker("DemoLauncher", 0, 0, 0, 60)
  fly(x, y, 1)
end

function DemoTurret(motion, x, y, z, param)
  look(30, 200, "turret")
  StgEnemy_SetItemType(0)
  while StgEnemy_GetParentStatus() == 1 do beat() end
end

function DemoLauncher(motion, x, y, z, every)
  while true do
    for i = 1, every do beat() end
    StgEnemy_Create("DemoSpark", 0, StgEnemy_GetX(), StgEnemy_GetY(), 0)
  end
end

function DemoSpark(motion, x, y, z, param)
  look(5, 50, "spark")
  StgEnemy_SetItemType(0)
  fly(x, y, 4)
end

-- A head with eight segments weaving along its path.
function DemoSnake(motion, x, y, z, param)
  look(200, 400, "snake")
  for i = 1, 8 do StgEnemy_AddTale(0, 6) end
  local t = 0
  while true do
    t = t + 1
    x = x - 2
    place(x, y + 80 * math.sin(t / 20))
    beat()
  end
end

-- The guardian of the second stage drains its gauge's three bars in turn, one phase a bar, and
-- each phase has its own way of moving and its own patterns: the fan and lettered walls while it
-- sways, then aimed shots and rolling walls while it weaves, then a spray and every wall at once
-- while it circles. Each phase's fall hands over to the next; the last one's fall starts the tally.
local kGuardianLife = {160, 120, 120}  -- by bar: the last phase's, the second's, the first's

local function DemoGuardianPhase(bar, score)
  StgEnemy_SetLifeGaugeNo(bar)
  look(kGuardianLife[bar + 1], score, "boss")
end

function DemoGuardian(motion, x, y, z, param)
  StgEnemy_LoadLifeGauge("boss\\lifebar\\bosslifebar01.png", 192, 470)
  -- The two later bars are filled first; the first phase's own bar is the current one.
  for bar = 0, 1 do
    StgEnemy_SetLifeGaugeNo(bar)
    StgEnemy_SetHitPoint(kGuardianLife[bar + 1])
  end
  DemoGuardianPhase(2, 1000)
  StgEnemy_SetNextFunction("DemoGuardian2", false)
  Bullet_CreateML(1)
  local t = 0
  while true do
    if x > 300 then
      x = x - 4
    elseif t % 120 == 0 then
      Bullet_Pattern1(0, 0, 0.6, 0.08)
    elseif t % 120 == 60 then
      Bullet_Pattern2(0, 0, 0.4, 0.08)
    end
    t = t + 1
    StgEnemy_SetPosition(x, 60 * math.sin(t / 40))
    beat()
  end
end

function DemoGuardian2(motion, x, y, z, param)
  DemoGuardianPhase(1, 1500)
  StgEnemy_SetNextFunction("DemoGuardian3", false)
  Bullet_CreateML(0)
  local t = 0
  while true do
    if t % 150 == 40 then Bullet_Pattern3(0, 0, 0.5, 0.06) end
    t = t + 1
    StgEnemy_SetPosition(x + 40 * math.sin(t / 50), y + 140 * math.sin(t / 70))
    beat()
  end
end

function DemoGuardian3(motion, x, y, z, param)
  DemoGuardianPhase(0, 5000)
  Bullet_CreateML(3)
  local t = 0
  while true do
    if t % 160 == 30 then
      Bullet_Pattern1(0, 0, 0.6, 0.08)
    elseif t % 160 == 110 then
      Bullet_Pattern2(0, 0, 0.4, 0.08)
    end
    t = t + 1
    StgEnemy_SetPosition(x + 60 * math.sin(t / 30), y + 160 * math.sin(t / 45))
    beat()
  end
end

-- The EX mode's stages fly under the EX sky, the one the EX save-slot ring stands on, with its own
-- clouds and hills: the sample's scenery helper (a local of the same chunk) is replaced for them.
Scenery = function(far, near)
  DemoScenery("system\\back3.png", "demo\\shooting\\cloudsex.png", "demo\\shooting\\groundex.png")
end

-- The guardian's fall starts the tally; its last bullets go with it, and the screen goes black once
-- the tally has been shown.
local function DemoEndAfterTheGuardian()
  DemoWaitForField()
  Bullet_AllClear()
  wait(720)
  Screen_BlackOut()
  while true do coroutine.yield() end
end

-- The EX guardian's last phase beats once a frame while it lives, as the demo's own enemies do.
local SampleBossLast = BossLast
function BossLast(...)
  local phase = coroutine.create(SampleBossLast)
  local ok, message = coroutine.resume(phase, ...)
  while ok and coroutine.status(phase) == "suspended" do
    beat()
    ok, message = coroutine.resume(phase)
  end
  if not ok then error(message, 0) end
end

-- Plays a sample EX stage a frame at a time until its guardian's last phase has come (the sample
-- stage only waits from then on), then ends it as the demo's second stage ends: the sample's
-- stages never black out, and their tally waited 1800 frames over an empty field for its own fade.
local function DemoExStage(stage)
  local body, before = coroutine.create(stage), demo_beat
  repeat
    local ok, message = coroutine.resume(body)
    if not ok then error(message, 0) end
    coroutine.yield()
  until demo_beat ~= before or coroutine.status(body) == "dead"
  DemoEndAfterTheGuardian()
end

-- The EX mode's first stage lays its sky from its first frame: the sample's lays it after its
-- opening waves, over eight seconds of black field. Its own later call then finds it laid; the
-- second stage lays its own.
local SampleStage1Ex, SampleStage2Ex, LayExScenery = Stage1Ex, Stage2Ex, Scenery
function Stage1Ex()
  LayExScenery()
  Scenery = function() Scenery = LayExScenery end
  DemoExStage(SampleStage1Ex)
end
function Stage2Ex()
  Scenery = LayExScenery
  DemoExStage(SampleStage2Ex)
end

function PreloadStage2()
  System_PreloadSprite("enemy\\zako\\zako.ssf")
end

-- The first stage: a line of scouts, a V of wings that stop and fan out their shots, a carrier
-- with its turrets and sparks, a weaving snake; then the tally.
function Stage1()
  Random_SetSeed("demo-stage1")
  sprites()
  BGM_Play("bgm\\stage1.ogg", true, 0)
  DemoScenery("demo\\shooting\\sky1.png", "demo\\shooting\\clouds1.png", "demo\\shooting\\ground1.png")
  StgPlayer_Create()
  wait(60)
  for i = 0, 4 do
    StgEnemy_Create("DemoScout", 0, 560, -160 + 80 * i, 0)
    wait(30)
  end
  wait(150)
  for i, p in ipairs({{0, 0}, {1, -70}, {1, 70}, {2, -140}, {2, 140}}) do
    StgEnemy_Create("DemoWing", 0, 560 + 60 * p[1], p[2], 240 + 50 * p[1])
  end
  wait(360)
  StgEnemy_Create("DemoCarrier", 0, 700, -40, 0)
  wait(420)
  StgEnemy_CreateSnake("DemoSnake", 0, 600, 120, 0)
  -- The tally once the last wave is shot down or gone.
  DemoWaitForField()
  wait(60)
  DemoClear(720)
end

-- The second stage: the navigator's two lines in the stage's message box, the warning, then the
-- guardian to the boss music; its fall starts the tally.
function Stage2()
  Random_SetSeed("demo-stage2")
  sprites()
  BGM_Play("bgm\\stage2.ogg", true, 0)
  DemoScenery("demo\\shooting\\sky2.png", "demo\\shooting\\clouds2.png", "demo\\shooting\\ground2.png")
  StgPlayer_Create()
  wait(20)
  -- The navigator talks in the stage's message box; each line waits for the shot button.
  NamePlate("text\\face\\navigator.png")
  Text("この先に守り手がいるよ。よく狙って撃ってね。")
  while not GetPrompt() do coroutine.yield() end
  Text("撃ち落とせば、今日の空はおしまい。")
  while not GetPrompt() do coroutine.yield() end
  CloseTextWindow()
  for i = 0, 2 do
    StgEnemy_Create("DemoScout", 0, 560, -100 + 100 * i, 1)
    wait(40)
  end
  DemoWaitForField()
  Shooting_Warning()
  wait(240)
  BGM_Play("bgm\\boss.ogg", true, 0)
  StgEnemy_CreateBoss("DemoGuardian", 600, 0)
  -- The last phase's fall starts the tally; the guardian's last bullets go with it, as the first
  -- stage's go at its tally.
  DemoEndAfterTheGuardian()
end
)";

// The hangar where the story hands over: a dark hall, its lit runway, lamps and a ship waiting.
std::vector<uint8_t> Hangar() {
    // A 1280 x 720 picture, the size of the full screen.
    vgdemo::Canvas c(1280, 720);
    // A top-to-bottom gradient over the whole picture: darkest at the ceiling, lightest at the
    // floor line.
    c.Linear(0, 0, 0, 720, {{0, 0xFF141826}, {0.6, 0xFF283040}, {1, 0xFF3A4250}})
        .Rect(0, 0, 1280, 720)
        .Fill();
    // Eight bays, each 160 wide, span the 1280 width; bay i starts at x = i * 160.
    for (int i = 0; i < 8; ++i) {
        // A pillar 12 wide near each bay's left edge, from y 60 down to 480, where the floor
        // begins.
        c.Colour(0xFF1C2230).Rect(i * 160 + 10, 60, 12, 420).Fill();
        // A half-transparent glow centred in the bay (i * 160 + 80) behind its lamp, so each lamp
        // lights the dark hall around it.
        c.Glow(i * 160 + 80, 130, 70, 0x80FFF0C0);
        // The lamp itself: 60 wide starting at i * 160 + 50, so its middle is also at i * 160 + 80
        // and it sits over its glow; for the last bay that is x 1200.
        c.Colour(0xFFFFF4D0).RoundRect(i * 160 + 50, 122, 60, 14, 6).Fill();
    }
    // Only sets the floor's gradient (y 480 to 720); the polygon on the next line is filled with
    // it, and nothing else takes this paint.
    c.Linear(0, 480, 0, 720, {{0, 0xFF505868}, {1, 0xFF707888}});
    // The runway as a trapezoid: 160 wide at the floor line (560 to 720) and 920 wide at the
    // bottom edge (180 to 1100). Both edges are centred on x 640, so it reads as a strip running
    // away from the viewer.
    c.Poly({560, 480, 720, 480, 1100, 720, 180, 720}).Fill();
    // A dashed centre line: 8 wide at 636 is centred on 640, and dashes 18 tall every 40 from y
    // 500 give six dashes, the last ending at 718, inside the picture.
    for (int y = 500; y < 720; y += 40) c.Colour(0xFFF0E080).Rect(636, y, 8, 18).Fill();
    // The hall's sign, centred on the screen's middle column near the top, above the lamps at y
    // 122.
    c.OutlinedText(640, 90, 34, "HANGAR 7", 0xFFE0E8F0, 0xFF101018, 2, vgdemo::Align::Centre);
    // The drawing is written out as PNG bytes for the caller to save.
    return c.Png();
}

// The frame around the shooting view while a stage plays: the 1024 x 576 middle stays clear.
std::vector<uint8_t> ViewFrame() {
    // The frame covers the full 1280 x 720 screen; the view inside it is 1024 x 576, leaving
    // margins of 128 at the sides and 72 above and below.
    vgdemo::Canvas c(1280, 720);
    // A diagonal gradient over the whole picture first, so the margins get their colour before the
    // middle is cut out.
    c.Linear(0, 0, 1280, 720, {{0, 0xFF182038}, {1, 0xFF0C1020}}).Rect(0, 0, 1280, 720).Fill();
    // With the clear operator a fill erases to full transparency instead of painting, so the
    // shooting view drawn beneath shows through the hole.
    cairo_set_operator(c.Cr(), CAIRO_OPERATOR_CLEAR);
    // The hole: 128 + 1024 + 128 = 1280 and 72 + 576 + 72 = 720, so it is centred.
    c.Rect(128, 72, 1024, 576).Fill();
    // The operator goes back to normal blending; without this the border and rivets below would
    // erase instead of draw.
    cairo_set_operator(c.Cr(), CAIRO_OPERATOR_OVER);
    // A 3-wide stroke is centred on its path, so the half-pixel offsets put its edges on whole
    // pixels. On the left it covers 125 to 128, and on the right 1153.5 ± 1.5 covers 1152 to 1155.
    // It sits just outside the clear hole and never over the view.
    c.Colour(0xFFC0A060).Rect(126.5, 70.5, 1027, 579).Stroke(3);
    // A row of rivets down each side.
    for (int y = 120; y < 640; y += 60)
        for (int x : {64, 1216})
            c.Colour(0xFF50587A).Circle(x, y, 5).Fill().Colour(0xFF8890B0).Circle(x - 1, y - 1, 2).Fill();
    // The frame is returned as PNG bytes, transparency included.
    return c.Png();
}

}  // namespace

// Takes exactly one argument, the data folder, and writes the sample data, the demo's script and
// the episode's own files into it.
int main(int argc, char** argv) {
    // A wrong argument count returns 2, kept apart from 1, which means a write failed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemoshooting <data folder>\n");
        return 2;
    }
    // The trailing slash lets OnDisk join the backslash-separated data names onto the folder.
    const std::string dir = std::string(argv[1]) + "/";
    // The demo's stages are appended after the sample script. Being read later in the same chunk,
    // its Stage1, Stage2, Scenery and BossLast replace the sample's, and it can still see the
    // sample's locals.
    const std::string script = vgshooting::SampleScript() + kDemoStages;
    // Set before anything is written, so it is in effect both for the writer's music and for the
    // MusicOf calls further down.
    vgshooting::SetMusicRepeats(4);  // the demo's music plays longer before it loops
    // The writer hands each sample file's name and bytes to this callback, one file at a time; the
    // callback's result is whether the file was written.
    bool ok = vgshooting::WriteSampleData([&](const std::string& name, const std::vector<uint8_t>& bytes) {
        // The sample's own script is dropped and the combined script written in its place.
        if (name == "scripts\\script.x") return Save(vgdemo::OnDisk(dir, name), script);
        // The EX mode's sky, behind its save-slot ring and its stages (the sample's is a cloud band);
        // the front-end's list names it in another case.
        std::string lower = name;
        // ASCII-only lowercasing, so the sky is matched whatever case the sample list gives its
        // folder or file name.
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        // The file is still saved under the name as given, so OnDisk keeps the on-disk case in
        // line with the demo's existing folder; only the bytes are replaced, with a 1280 x 576
        // sky.
        if (lower == "system\\back3.png")
            return Save(vgdemo::OnDisk(dir, name),
                        vgshooting::CloudySky(1280, 576, 0xFF0E1A48u, 0xFF6A98D0u, 0xFFECE4FFu, 9));
        // Every other sample file is written unchanged.
        return Save(vgdemo::OnDisk(dir, name), bytes);
    });
    // The episode's own folder, with a trailing separator so the file names below can be appended
    // directly.
    const std::string own = vgdemo::OnDisk(dir, "demo\\shooting\\");
    // Each `ok && Save` stops writing once one write has failed, so the first failure ends the run
    // with the error below.
    ok = ok && Save(own + "hangar.png", Hangar());
    ok = ok && Save(own + "frame.png", ViewFrame());
    // The navigator who talks in the stage's message box is Minato: her ponytail's colour, her goggles.
    ok = ok && Save(vgdemo::OnDisk(dir, "text\\face\\navigator.png"),
                    vgshooting::SpeakerPlate(vgdemo::U8(u8"ミナト"), 0xFFC8703Au, true));
    // Two skies (a clear day, a dusk with its first stars), their clouds and hills or a town; the EX
    // mode's clouds and hills under its sky.
    ok = ok && Save(own + "sky1.png", vgshooting::Sky(1280, 576, 0xFF2E62B0u, 0xFFB0D8F4u, false, 1));
    // Strips 2048 wide, wider than the screen, for the clouds and ground that scroll; the sky is
    // 1280 x 576 like the sample's replaced sky.
    ok = ok && Save(own + "clouds1.png", vgshooting::Clouds(2048, 220, 0xFFFFFFFFu, 3));
    // The ground strip is 176 tall against the clouds' 220; the names match the paths Stage1
    // passes to DemoScenery.
    ok = ok && Save(own + "ground1.png", vgshooting::Ground(2048, 176, 0xFF3C7038u, 0xFF88C070u, 3, false));
    // The second stage's sky uses other colours, and the flag that the first stage's sky leaves
    // false.
    ok = ok && Save(own + "sky2.png", vgshooting::Sky(1280, 576, 0xFF281848u, 0xFFE88858u, true, 2));
    ok = ok && Save(own + "clouds2.png", vgshooting::Clouds(2048, 220, 0xFFF0B0A0u, 5));
    // The second stage's ground also sets its last flag, which the first and EX grounds leave
    // false.
    ok = ok && Save(own + "ground2.png", vgshooting::Ground(2048, 176, 0xFF402838u, 0xFF906070u, 2, true));
    // The EX clouds and ground are the two files named by the replaced Scenery, laid under the
    // sample's system sky.
    ok = ok && Save(own + "cloudsex.png", vgshooting::Clouds(2048, 220, 0xFFE8E0FFu, 7));
    // All of the episode's pictures are written at this point; the music follows.
    ok = ok && Save(own + "groundex.png", vgshooting::Ground(2048, 176, 0xFF284868u, 0xFF6890B8u, 4, false));
    // The stages' music and the guardian's.
    for (const char* name : {"bgm\\stage1.ogg", "bgm\\stage2.ogg", "bgm\\boss.ogg"})
        ok = ok && Save(vgdemo::OnDisk(dir, name), vgshooting::MusicOf(name));
    // Any failed write is reported once, naming the data folder as given.
    if (!ok) std::fprintf(stderr, "vgdemoshooting: cannot write into %s\n", argv[1]);
    // 0 when every file was written, 1 when any write failed.
    return ok ? 0 : 1;
}
