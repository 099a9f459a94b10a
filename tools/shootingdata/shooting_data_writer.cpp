/*
 * Writes the shooting game's sample data through a caller's PutFile. This covers the pictures,
 * sprite profiles, sounds and music named by the game's lists, characters and screens, plus four
 * BulletML documents and the sample Lua script. A Writer lower-cases and de-duplicates names, and
 * after the first failed write it passes nothing more on. Named routes each name by extension,
 * either to plain placeholders (silent WAV and Ogg, tinted boxes, one eight-frame motion) or, in
 * the drawn look, to synthesised sounds and drawn pictures. PicturePixel and OpaquePointOf let
 * tests look up colours the drawn pictures carry.
 */
#include "tools/shootingdata/shooting_data_writer.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "platform/gfx/image.h"
#include "shooting/actors/game_over.h"
#include "shooting/hud/fever.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/scenery/handovers.h"
#include "shooting/scenery/overlays.h"
#include "shooting/stage.h"
#include "shooting/world.h"
#include "shooting/world_resources.h"
#include "tests/support/audio_encode.h"
#include "tests/support/ssad_writer.h"
#include "tools/democommon/demo_files.h"
#include "tools/shootingdata/frontend_files.h"
#include "tools/shootingdata/gallery_sample.h"
#include "tools/shootingdata/sample_art.h"
#include "tools/shootingdata/sample_sound.h"

namespace vgshooting {

namespace {

using vgshooting::SpriteArt;
using vgshooting::SpriteMotion;
using vgtest::SsadWriter;

// The text's raw bytes, with no terminating zero.
std::vector<uint8_t> Bytes(std::string_view s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Only `s` is case-folded before comparing, so `tail` must be given in lower case.
// EndsWith("A.WAV", ".wav") is true, but EndsWith("a.wav", ".WAV") is false.
bool EndsWith(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = s[s.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// ---- the plain look, for tests of the engine's placing and timing ----

// 16-bit mono silence, 64 frames at 22,050 Hz.
std::vector<uint8_t> SilentWav() {
    // 64 frames × 2 bytes give 128 data bytes after a 44-byte header. RIFF's size field counts
    // everything after itself: 36 + 128 = 164.
    const uint32_t frames = 64, rate = 22050, bytes = frames * 2;
    std::vector<uint8_t> w;
    w.reserve(44 + bytes);
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(t[i]));
    };
    // Writes least significant byte first, the order WAV uses.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(static_cast<uint8_t>(v));
        w.push_back(static_cast<uint8_t>(v >> 8));
    };
    tag("RIFF");
    u32(36 + bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    // PCM format and one channel, followed by the byte rate (rate × 2 bytes a frame), block align
    // 2 and 16 bits a sample.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(bytes);
    // Zero-valued 16-bit samples, which are silence.
    w.resize(w.size() + bytes, 0);
    return w;
}

// A tenth of a second of mono Ogg Vorbis silence, the music's placeholder (encoded once).
const std::vector<uint8_t>& SilentMusic() {
    // Encoded on the first call and kept for the program's life. 2205 frames at 22,050 Hz make 0.1
    // s of zero samples.
    static const std::vector<uint8_t> bytes =
        audiotest::EncodeVorbis(1, 22050, 2205, [](int, int) { return 0.0f; });
    return bytes;
}

// A 32 x 32 placeholder tinted by the name, so pictures differ.
std::vector<uint8_t> Placeholder(const std::string& name) {
    // The name's 24-bit colour from PlainColour, with all alpha bits set.
    return vgdemo::Box(32, 32, 2, 0xFF000000u | PlainColour(name), 0xFF202020u);
}

// One motion of `frames` frames: a picture part over the whole source and a hit-box part of
// 24 x 24 around the origin.
std::string PlainMotion(int frames) {
    // The header's part count of 3 matches the three Part calls below.
    SsadWriter w(SsadWriter::Header{204800, static_cast<uint32_t>(frames), 0, 3u, 30, 1000});
    w.Part(1).Ids(-1, -1).Name("root").Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Name("body").Area(0, 0, 32, 32).Origin(16, 16).Flags("HIDE", {{0, 0}});
    w.Values("PRIO", {{0, 0}});
    w.Part(3).Ids(1, -1, 0).Name("hit").Area(0, 0, 24, 24).Origin(12, 12).Flags("HIDE", {{0, 0}});
    return w.bytes();
}

// ---- the drawn look ----

std::string Lower(std::string s) {
    // Folds ASCII letters only; all other bytes pass unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One motion: the picture part over its cell (its frames stepped through by the image offset)
// and, when the motion has one, a hit-box part around the origin.
std::string Motion(const SpriteMotion& m) {
    // A hit box is written only when both of its sides are positive.
    const bool hit = m.hitW > 0 && m.hitH > 0;
    // At least 8 frames. For example, 4 frames held 6 each give 24, and a single frame held once
    // gives 8.
    const uint32_t frames = static_cast<uint32_t>(std::max(8, m.frames * m.hold));
    SsadWriter w(SsadWriter::Header{204800, frames, 0, hit ? 3u : 2u, 30, 1000});
    w.Part(1).Ids(-1, -1).Name("root").Flags("HIDE", {{0, 0}});
    // The origin is the cell's centre shifted by the placing offset: a 32-wide cell with placeX 4
    // puts it at x = 12.
    w.Part(0)
        .Ids(0, -1, 0)
        .Name("body")
        .Area(m.x, m.y, m.x + m.w, m.y + m.h)
        .Origin(m.w / 2 - m.placeX, m.h / 2 - m.placeY);
    w.Flags("HIDE", {{0, 0}});
    w.Values("PRIO", {{0, 0}});
    if (m.frames > 1) {
        std::vector<SsadWriter::ValueKey> keys;
        // One key per frame, at frame i × hold, moves the image offset by i cell widths scaled by
        // 1000. With w = 32, frame 2's key carries 64000.
        for (int i = 0; i < m.frames; ++i) keys.push_back({i * m.hold, i * m.w * 1000, 0, {0, 0, 0, 0}});
        w.Values("IMGX", keys);
    }
    if (hit)
        w.Part(3)
            .Ids(1, -1, 0)
            .Name("hit")
            .Area(0, 0, m.hitW, m.hitH)
            .Origin(m.hitW / 2, m.hitH / 2)
            .Flags("HIDE", {{0, 0}});
    return w.bytes();
}

// How many motions a sprite profile needs: bullets and shots use motions 0-40 of the bullet set,
// digit sprites (the HUD's, the combo's and the ranking's rank) one per digit and the minus sign,
// the game over one per character, the player 0-7, options 0-3, the combo cut-ins 0-2.
int MotionsOf(const std::string& name) {
    // Tests run in order and the first match decides. EndsWith folds the name's case, but find and
    // rfind do not, so those tests match only lower-case spellings.
    if (EndsWith(name, "bullet\\bullet.ssf") || EndsWith(name, "bullet\\laser1.ssf")) return 41;
    if (name.find("spritefigure") != std::string::npos || EndsWith(name, "combo\\figure.ssf") ||
        EndsWith(name, "rank_no.ssf"))
        return 12;
    if (EndsWith(name, "gameover.ssf")) return CShootingWorld::kPlayerTypes;  // one a character
    if (EndsWith(name, "option.ssf")) return 4;
    if (name.find("messagewindow") != std::string::npos) return 3;  // opening, open, closing
    if (EndsWith(name, "combo\\combo.ssf")) return 2;
    if (EndsWith(name, "title\\title2.ssf")) return 2;    // the title and its start prompt
    if (EndsWith(name, "characterselect.ssf")) return 6;  // the character select's decorations
    if (EndsWith(name, "comboex.ssf")) return 3;
    if (EndsWith(name, "flash\\glow1.ssf") || EndsWith(name, "smoke\\smoke1.ssf") ||
        EndsWith(name, "explosion\\debiris.ssf"))
        return 4;
    // Player sprites outside an option folder; names ending in option.ssf were answered above.
    if (name.rfind("player\\", 0) == 0 && name.find("\\option") == std::string::npos) return 8;
    return 1;
}

// Turns names into bytes and hands them to `put_`. Between calls it keeps the set of names already
// handled and a success flag that stays false after the first failure.
class Writer {
public:
    // Keeps a reference to `put`, so the PutFile must outlive the Writer.
    Writer(const PutFile& put, Look look) : put_(put), drawn_(look == Look::kDrawn) {}

    // Names are stored in lower case (the engine folds case when it looks them up), so folders
    // the lists spell differently end up as one folder.
    bool File(std::string name, const std::vector<uint8_t>& bytes) {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // The system folder as a game names it ("System", beside its scenario engine's files), so
        // on a disk that tells case apart the sample joins that folder instead of making another.
        if (name.rfind("system\\", 0) == 0) name[0] = 'S';
        // Folding happens before this check, so spellings that differ only in case count as one
        // file. A repeated name is not written again, and once a write has failed no later name
        // reaches put_ and every call returns false.
        if (!ok_ || !written_.insert(name).second) return ok_;
        ok_ = put_(name, bytes);
        return ok_;
    }

    // Any file the world names, by its extension; a name without one is a voice loaded by its bare
    // name, a WAV like the other sounds.
    bool Named(const std::string& name) {
        // A name with no dot after its last backslash counts as a voice. With no backslash at all,
        // rfind gives npos, npos + 1 wraps to 0, and the whole name is searched.
        if (EndsWith(name, ".wav") || name.find('.', name.rfind('\\') + 1) == std::string::npos)
            return File(name, drawn_ ? SoundOf(Lower(name)) : SilentWav());
        if (EndsWith(name, ".ogg")) return File(name, drawn_ ? MusicOf(Lower(name)) : SilentMusic());
        if (EndsWith(name, ".png")) return File(name, drawn_ ? DrawPicture(Lower(name)) : Placeholder(name));
        if (EndsWith(name, ".ssf")) return Profile(name);
        // Other extensions write nothing and only report the current state.
        return ok_;
    }

    bool Profile(const std::string& name) {
        const size_t slash = name.rfind('\\');
        const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
        const std::string base = name.substr(folder.size(), name.size() - folder.size() - 4);
        const int motions = MotionsOf(name);
        if (!drawn_) {
            // An INI-style index with CRLF lines: one source picture, then `motions` entries that
            // all point at the one plain motion file.
            std::string profile = "[Source]\r\nlist_max=1\r\n1=.\\" + base +
                                  "_pic.png\r\n[Motion]\r\nlist_max=" + std::to_string(motions) + "\r\n";
            for (int i = 1; i <= motions; ++i) profile += std::to_string(i) + "=.\\" + base + ".ssad\r\n";
            // These results are not checked here. A failure still sets ok_ to false, so the
            // profile's own write below then returns false.
            File(folder + base + "_pic.png", Placeholder(name));
            File(folder + base + ".ssad", Bytes(PlainMotion(8)));
            return File(name, Bytes(profile));
        }
        // art.motions must hold at least `motions` entries, since the loop indexes them unchecked.
        const SpriteArt art = DrawSprite(Lower(name), motions);
        std::string profile = "[Source]\r\nlist_max=1\r\n1=.\\" + base +
                              "_pic.png\r\n[Motion]\r\nlist_max=" + std::to_string(motions) + "\r\n";
        // Motions that look alike share one file; the others get one each.
        std::vector<std::string> written;
        for (int i = 0; i < motions; ++i) {
            const std::string bytes = Motion(art.motions[static_cast<size_t>(i)]);
            // k is the index of the first identical motion written so far. A new motion is written
            // as base.ssad when k = 0 and as base_k.ssad otherwise. For example, motions A, B, A
            // write base.ssad and base_1.ssad, and the profile lists 1 = base, 2 = base_1, 3 =
            // base.
            size_t k = std::find(written.begin(), written.end(), bytes) - written.begin();
            if (k == written.size()) {
                written.push_back(bytes);
                File(folder + base + (k ? "_" + std::to_string(k) : std::string()) + ".ssad", Bytes(bytes));
            }
            profile += std::to_string(i + 1) + "=.\\" + base + (k ? "_" + std::to_string(k) : std::string()) +
                       ".ssad\r\n";
        }
        File(folder + base + "_pic.png", art.sheet);
        // The profile is written after its sheet and motion files, and its result is what Profile
        // returns.
        return File(name, Bytes(profile));
    }

    bool ok() const { return ok_; }

private:
    const PutFile& put_;
    const bool drawn_;
    // Names already handled after case folding. A repeat is skipped even if its first write
    // failed.
    std::set<std::string> written_;
    bool ok_ = true;
};

// Aimed shots every 30 frames.
constexpr const char* kAimed = R"(<?xml version="1.0" ?>
<bulletml type="vertical">
  <action label="top">
    <repeat><times>9999</times>
      <action>
        <fire><direction type="aim">0</direction><speed>3</speed><bullet/></fire>
        <wait>30</wait>
      </action>
    </repeat>
  </action>
</bulletml>
)";

// A fan of five, turning a little with the rank.
constexpr const char* kFan = R"(<?xml version="1.0" ?>
<bulletml>
  <action label="top">
    <repeat><times>9999</times>
      <action>
        <fire><direction type="aim">-20</direction><speed>2+$rank</speed><bullet/></fire>
        <repeat><times>4</times>
          <action><fire><direction type="sequence">10</direction><speed type="sequence">0</speed><bullet/></fire></action>
        </repeat>
        <wait>60</wait>
      </action>
    </repeat>
  </action>
</bulletml>
)";

// Bullets that stop, then speed off toward the player (bullets with actions of their own).
constexpr const char* kStopAndGo = R"(<?xml version="1.0" ?>
<bulletml>
  <action label="top">
    <repeat><times>9999</times>
      <action>
        <fire><direction type="absolute">180</direction><speed>4</speed><bulletRef label="stopper"/></fire>
        <wait>45</wait>
      </action>
    </repeat>
  </action>
  <bullet label="stopper">
    <action>
      <changeSpeed><speed>0</speed><term>30</term></changeSpeed>
      <wait>40</wait>
      <changeDirection><direction type="aim">0</direction><term>1</term></changeDirection>
      <changeSpeed><speed>5</speed><term>20</term></changeSpeed>
    </action>
  </bullet>
</bulletml>
)";

// A random spray drawn from the world's generator.
constexpr const char* kSpray = R"(<?xml version="1.0" ?>
<bulletml>
  <action label="top">
    <repeat><times>9999</times>
      <action>
        <fire><direction type="absolute">135+$rand*90</direction><speed>2+$rand*2</speed><bullet/></fire>
        <wait>8</wait>
      </action>
    </repeat>
  </action>
</bulletml>
)";

}  // namespace

// Draws the picture from the lower-cased name and decodes it. A failed decode or a point outside
// the image gives a default PicturePoint. Alpha is read from the top byte: the colour is the low
// 24 bits, and the point counts as opaque only at alpha 0xFF.
PicturePoint PicturePixel(const std::string& name, int x, int y) {
    const std::vector<uint8_t> png = DrawPicture(Lower(name));
    auto image = plat::gfx::DecodeImage(png.data(), png.size());
    if (!image.ok() || x < 0 || y < 0 || x >= image.value.width || y >= image.value.height) return {};
    const uint32_t p = image.value.pixels[static_cast<size_t>(y) * image.value.width + x];
    return PicturePoint{x, y, p & 0xFFFFFFu, (p >> 24) == 0xFF};
}

// Finds a fully opaque point well inside a picture, or inside a sprite's first motion cell. A
// failed decode gives a default PicturePoint, and a drawn sprite with no motions makes at() throw
// std::out_of_range.
PicturePoint OpaquePointOf(const std::string& name) {
    // A sprite's first motion: its cell of the sheet, the point relative to its origin.
    const bool sprite = EndsWith(name, ".ssf");
    SpriteMotion cell;
    std::vector<uint8_t> png;
    if (sprite) {
        const SpriteArt art = DrawSprite(Lower(name), MotionsOf(Lower(name)));
        png = art.sheet;
        cell = art.motions.at(0);
    } else {
        png = DrawPicture(Lower(name));
    }
    auto image = plat::gfx::DecodeImage(png.data(), png.size());
    PicturePoint best;
    if (!image.ok()) return best;
    const int iw = image.value.width, ih = image.value.height;
    // For a sprite, x and y below are measured from the cell's top left within the sheet.
    const int left = sprite ? cell.x : 0, top = sprite ? cell.y : 0;
    const int w = sprite ? cell.w : iw, h = sprite ? cell.h : ih;
    auto at = [&](int x, int y) { return image.value.pixels[static_cast<size_t>(top + y) * iw + left + x]; };
    // The pixel nearest the middle amid a square of its own colour, the widest square first, so
    // the point stays on the picture's colour should it be drawn a pixel or two aside.
    for (int r = 4; r >= 0 && !best.found; --r) {
        // Each radius is tried in turn. r = 4 needs a 9 × 9 square of one colour, and the first
        // radius that finds any point ends the search.
        long bestDistance = -1;
        // x and y stay r away from the cell's edges, so the square check never reads outside the
        // cell.
        for (int y = r; y < h - r; ++y)
            for (int x = r; x < w - r; ++x) {
                const uint32_t p = at(x, y);
                if ((p >> 24) != 0xFF) continue;
                // Squared distance from the middle, doubled to stay in integers. In a 32-wide
                // cell, x = 16 gives 0 and x = 15 gives 4.
                const long d = long(2 * x - w) * (2 * x - w) + long(2 * y - h) * (2 * y - h);
                // Only a strictly nearer point replaces the best, so ties keep the first one found
                // in row order.
                if (bestDistance >= 0 && d >= bestDistance) continue;
                bool same = true;
                for (int dy = -r; dy <= r && same; ++dy)
                    for (int dx = -r; dx <= r && same; ++dx) same = at(x + dx, y + dy) == p;
                if (!same) continue;
                bestDistance = d;
                // Sprite points are given relative to the cell's centre, picture points from the
                // top left.
                best = PicturePoint{sprite ? x - w / 2 : x, sprite ? y - h / 2 : y, p & 0xFFFFFFu, true};
            }
    }
    return best;
}

// The sample Lua script, with GallerySampleScript's text appended. Its enemies and stages run as
// coroutines that yield once a frame, and wait(n) yields n times.
std::string SampleScript() {
    return R"(-- Sample stage: a few enemies that fire a BulletML pattern, a carrier with its turrets and
-- launcher, a snake, a rock that cracks open, a gunner that fires every kind of bullet, then the
-- field is cleared and the stage clears. The EX stage adds enemies
-- moved by physics and ends with a two-phase boss whose defeat starts the tally.
sample_loaded = true

local function wait(n)
  for i = 1, n do coroutine.yield() end
end

-- The enemies' pictures, one sprite a kind (each with its own size and hit box).
local function sprites()
  g_zako = Sprite_Load("enemy\\zako\\zako.ssf")
  g_kinds = {}
  for _, kind in ipairs({"carrier", "turret", "spark", "snake", "rock", "rockcore", "crate"}) do
    g_kinds[kind] = Sprite_Load("enemy\\" .. kind .. "\\" .. kind .. ".ssf")
  end
  g_kinds.boss = Sprite_Load("boss\\guardian\\guardian.ssf")
end

-- The looks (the scout's unless a kind is named), hit points and score of the current enemy.
-- Enemies may start up to 600 pixels outside the field, so they fly in before they are drawn.
local function look(hp, score, kind)
  StgEnemy_SetSprite(kind and g_kinds and g_kinds[kind] or g_zako)
  StgEnemy_SetOutSize(600)
  StgEnemy_SetHitPoint(hp)
  if score then StgEnemy_SetScore(score) end
end

-- Moves the current enemy left by `speed` a frame, forever.
local function drift(x, y, speed)
  while true do
    x = x - speed
    StgEnemy_SetPosition(x, y)
    coroutine.yield()
  end
end

function Zako(motion, x, y, z, param)
  look(20, 100)
  Bullet_CreateML(0)
  drift(x, y, 2)
end

-- Two turrets ride on the carrier (their positions are relative to it) and a launcher sends out
-- sparks from its middle; all of them end with the carrier.
function Carrier(motion, x, y, z, param)
  look(120, 1000, "carrier")
  StgEnemy_SetStatus(1)
  StgEnemy_CreateChild("Turret", 0, 0, -48, 0)
  StgEnemy_CreateChild("Turret", 0, 0, 48, 0)
  StgEnemy_CreateWorker("Launcher", 0, 0, 0, 60)
  drift(x, y, 1)
end

function Turret(motion, x, y, z, param)
  look(30, 200, "turret")
  StgEnemy_SetItemType(0)
  while StgEnemy_GetParentStatus() == 1 do coroutine.yield() end
end

function Launcher(motion, x, y, z, every)
  while true do
    wait(every)
    StgEnemy_Create("Spark", 0, StgEnemy_GetX(), StgEnemy_GetY(), 0)
  end
end

function Spark(motion, x, y, z, param)
  look(5, 50, "spark")
  StgEnemy_SetItemType(0)
  drift(x, y, 4)
end

-- A head with eight segments weaving along its path.
function Snake(motion, x, y, z, param)
  look(200, 400, "snake")
  for i = 1, 8 do StgEnemy_AddTale(0, 6) end
  local t = 0
  while true do
    t = t + 1
    x = x - 2
    StgEnemy_SetPosition(x, y + 80 * math.sin(t / 20))
    coroutine.yield()
  end
end

-- A large rock whose core carries on after it breaks.
function Rock(motion, x, y, z, param)
  look(150, nil, "rock")
  StgEnemy_SetNextFunction("RockCore", true)
  drift(x, y, 1)
end

function RockCore(motion, x, y, z, param)
  look(40, 800, "rockcore")
  drift(x, y, 3)
end

-- Crates and stones moved by the physics world; the pillar stands fast.
function Crate(motion, x, y, z, param)
  look(60, nil, "crate")
  while true do coroutine.yield() end
end

-- The boss flies in, then hovers; its second phase takes over the gauge's other row.
function Boss(motion, x, y, z, param)
  StgEnemy_LoadLifeGauge("boss\\lifebar\\bosslifebar01.png", 192, 470)
  StgEnemy_SetLifeGaugeNo(1)
  look(600, 10000, "boss")
  StgEnemy_SetNextFunction("BossLast", false)
  while x > 320 do
    x = x - 4
    StgEnemy_SetPosition(x, y)
    coroutine.yield()
  end
  local t = 0
  while true do
    t = t + 1
    StgEnemy_SetPosition(x, y + 120 * math.sin(t / 60))
    coroutine.yield()
  end
end

function BossLast(motion, x, y, z, param)
  StgEnemy_SetLifeGaugeNo(0)
  look(900, 20000, "boss")
  local t = 0
  while true do
    t = t + 1
    StgEnemy_SetPosition(x + 60 * math.sin(t / 30), y + 160 * math.sin(t / 45))
    coroutine.yield()
  end
end

-- Stands in the field and shows every kind of bullet, one volley every 40 frames.
function Gunner(motion, x, y, z, param)
  look(200, 1000)
  StgEnemy_SetPosition(x, y)
  local volleys = {
    function() Bullet_Aiming(3, x, y, 0, 4) end,
    function() for i = 0, 11 do Bullet_Roll(4, x, y, i / 12, 3, 0.01) end end,
    function() Bullet_Accel2(10, x, y, 0.5, 0.5, 0.1, 30) end,
    function() for i = -2, 2 do Bullet_Turn(0, x, y, 0.5 + i * 0.05, 3, 40) end end,
    function() Bullet_Directional(6, x, y, 0.4, 3) Bullet_Directional(6, x, y, 0.6, 3) end,
    function() Bullet_Accel(7, x, y, 0.5, 1, 0.05) end,
    function() Bullet_Missile(25, x, y, 0.35, 3, 0.2, 6, 20, 60) end,
    function() Bullet_HormingLaser(25, x, y, 0.65, 2, 0.5, 6, 10, 90) end,
    function() Bullet_HorizonalLaser1(x - 300, y + 80, 0.5) end,
  }
  for i, volley in ipairs(volleys) do
    volley()
    wait(40)
  end
  while true do coroutine.yield() end
end

local function Opening()
  Random_SetSeed("stage1")
  sprites()
  StgPlayer_Create()
  wait(60)
  for i = 0, 4 do
    StgEnemy_Create("Zako", 0, 560, -200 + 100 * i, 0)
    wait(30)
  end
  StgEnemy_Create("Carrier", 0, 1000, 288, 0)
  wait(180)
  StgEnemy_CreateSnake("Snake", 0, 1100, 200, 0)
  wait(120)
  StgEnemy_CreateLarge("Rock", 0, 1100, 420, 0)
end

-- A conversation in the stage's message box with the speaker's portrait. It runs as a story
-- sequence: the stage and the player wait until it ends, and cancel skips it.
function SampleTalk()
  NamePlate("text\\face\\navigator.png")
  Text("Three ships ahead. Keep to the lower lane.")
  while not GetPrompt() do coroutine.yield() end
  Text("They fire when they see you. Good luck.")
  while not GetPrompt() do coroutine.yield() end
  CloseTextWindow()
end

function Stage2()
  Random_SetSeed("stage2")
  g_zako = Sprite_Load("enemy\\zako\\zako.ssf")
  StgPlayer_Create()
  wait(30)
  Adventure_Create("SampleTalk")
  coroutine.yield()
  -- Skipped or read: the box closes and the stage goes on.
  CloseTextWindow()
  talk_over = 1
  for i = 0, 2 do
    StgEnemy_Create("Zako", 0, 560, -100 + 100 * i, 0)
    wait(30)
  end
  while true do coroutine.yield() end
end

-- The world map runs the next stage's preload while it walks there.
function PreloadStage1()
  System_PreloadSprite("enemy\\zako\\zako.ssf")
end

function PreloadStage2()
  System_PreloadSprite("enemy\\zako\\zako.ssf")
end

function Stage1()
  Opening()
  StgEnemy_Create("Gunner", 0, 300, 0, 0)
  wait(400)
  Bullet_AllClear()
  Shooting_StageClear()
  wait(600)
  Screen_BlackOut()
  while true do coroutine.yield() end
end

-- Far hills that follow only the camera, near ground scrolling with the stage and drifting clouds.
local function Scenery(far, near)
  BackGround_SetScrollSpeed(-3, 0, 0)
  BackGround_LoadPicture2(far, 0, 0, 8)
  BackGround_LoadPicture(near, 0, 400, 2, 2, 2)
  BackGround_SetSprite(g_zako)
  BackGround_SetAreaWidth(700)
  BackGround_SetMoveVector(-1, 0, 0)
  for i = 0, 3 do BackGround_Create3D(0, -600 + 400 * i, -200, 2048, 2, 0.5) end
end

function Stage1Ex()
  Opening()
  Scenery("system\\back2.png", "system\\back3.png")
  wait(120)
  StgEnemy_CreateDynamicBody("Crate", 0, 700, 100, 0)
  StgEnemy_CreateDynamicCircleBody("Crate", 0, 760, 60, 0)
  StgEnemy_CreateDynamicBigBody("Crate", 0, 820, 120, 0)
  StgEnemy_CreateStaticBigBody("Crate", 0, 900, 500, 0)
  wait(300)
  Shooting_Warning()
  wait(240)
  StgEnemy_CreateBoss("Boss", 1200, 288)
  while true do coroutine.yield() end
end

-- The second stage, reached through the world map, whose boss ends the episode.
function PreloadStage2Ex()
  System_PreloadSprite("enemy\\zako\\zako.ssf")
end

function Stage2Ex()
  sprites()
  StgPlayer_Create()
  Scenery("system\\back3.png", "system\\back2.png")
  for i = 0, 4 do
    StgEnemy_Create("Zako", 0, 560, -200 + 100 * i, 0)
    wait(30)
  end
  wait(120)
  Shooting_Warning()
  wait(240)
  StgEnemy_CreateBoss("Boss", 1200, 288)
  while true do coroutine.yield() end
end
)" + GallerySampleScript();
}

// The same FNV-1a hash as the sound seeds, cut to 24 bits for an RGB tint; Placeholder adds the
// alpha.
uint32_t PlainColour(const std::string& name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h & 0x00FFFFFFu;
}

// Returns false if any write failed. The Writer's de-duplication lets lists, characters and
// screens name the same file without it being written twice.
bool WriteSampleData(const PutFile& put, Look look) {
    Writer w(put, look);
    for (const auto* list : {&shooting_data::FirstList(), &shooting_data::SecondList()}) {
        for (const shooting_data::Entry& e : *list) {
            // BulletML entries from the lists are not written by name; this function writes its
            // own four documents at the end.
            if (e.kind == shooting_data::Kind::kBulletML) continue;
            w.Named(e.name);
        }
    }
    for (int type = 0; type < CShootingWorld::kPlayerTypes; ++type) {
        const shooting_data::Character* c = shooting_data::CharacterOf(type);
        // Null names are skipped, since a character may lack some of these files.
        for (const char* name : {c->player, c->option, c->cutIn, c->exCombo, c->actors[0], c->actors[1]})
            if (name) w.Named(name);
        for (int i = 1; i <= CShootingWorld::kBombPictures; ++i) {
            char name[256];
            // The character's format gets the picture numbers 1 through kBombPictures.
            std::snprintf(name, sizeof name, c->bombPictureFormat, i);
            w.Named(name);
        }
        for (const shooting_data::VoiceFile& v : shooting_data::VoicesOf(type)) w.Named(v.path);
    }
    w.Named(shooting_data::kDarkChargeGlow);
    for (const char* kind : {"zako", "carrier", "turret", "spark", "snake", "rock", "rockcore", "crate"})
        w.Named(std::string("enemy\\") + kind + "\\" + kind + ".ssf");
    w.Named("boss\\guardian\\guardian.ssf");
    // The stage's message box, a story sequence's own skip label and the sample speaker's portrait.
    for (const char* name :
         {"text\\messagewindow\\window.ssf", "text\\textskip2.png", "text\\face\\navigator.png"})
        w.Named(name);
    w.Named("system\\combo\\combo.ssf");
    for (const char* name : tolvimar::kPauseButtonPictures) w.Named(name);
    // The boss life gauge: a sample frame and the two bar pictures.
    for (const char* name : {"boss\\lifebar\\bosslifebar01.png", "boss\\lifebar\\bosslifebar_gauge.png",
                             "boss\\lifebar\\bosslifebar_gauge02.png"})
        w.Named(name);
    // The boss warning, the world map, the thank-you and notice pictures and the menu backdrops.
    w.Named(tolvimar::CWarning::kSpriteFile);
    w.Named("stage\\fullmap\\map4.png");
    w.Named("stage\\fullmap\\flag.png");
    for (int k = 1; k <= tolvimar::CFullmap2::kStagePictures; ++k) {
        char name[64];
        // Two-digit numbered pictures, from 01.png up to kStagePictures.
        std::snprintf(name, sizeof name, "stage\\fullmap\\%02d.png", k);
        w.Named(name);
    }
    // The stages' music: the tally, the fever, the game over, the world map and the thank-you.
    for (const char* name :
         {tolvimar::CStageClear::kMusicFile, tolvimar::CFever::kMusicFile, tolvimar::CGameOver::kMusicFile,
          tolvimar::CFullmap2::kMusicFile, tolvimar::CThankYou::kMusicFile})
        w.Named(name);
    for (const char* name :
         {"system\\staffroll\\thanks.png", "system\\terop01.png", "system\\back2.png", "system\\back3.png"})
        w.Named(name);
    // The front-end screens' pictures, sprites and sounds (written in lower case; names fold
    // case when read).
    for (const std::string& name : FrontEndFiles()) w.Named(name);
    // The galleries' sample pictures and thumbnails.
    for (const auto& [name, bytes] : GalleryPictures(look == Look::kDrawn)) w.File(name, bytes);
    const char* const documents[] = {kAimed, kFan, kStopAndGo, kSpray};
    // Names 001.xml to 004.xml, in the order of `documents`.
    for (int i = 0; i < 4; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "bullet\\ml\\%03d.xml", i + 1);
        w.File(name, Bytes(documents[i]));
    }
    // The script goes last, under the name from shooting_data::kScript.
    w.File(shooting_data::kScript, Bytes(SampleScript()));
    return w.ok();
}

}  // namespace vgshooting
