#!/usr/bin/env python3
"""Writes the game maker's guide's example game (docs/example/): the game definition, a system
layout, a scenario of one page and one choice, a note on its font (vestrigal.ttf, copied at build
time as the demo's is), the pictures of its message window, name plate and
choices, and the shared system files every game needs, copied from the set the demo's writers made
(demo/data/System). Run from the repository root; the output is committed."""
import os
import shutil

from make_pictures import write_png

OUT = os.path.join("docs", "example")

DEFINITION = """<?xml version="1.0" encoding="Shift_JIS"?>
<title>Vestrigal Example</title>
<windowtitle>Vestrigal Example</windowtitle>
<description>The smallest game of the game maker's guide.</description>
<datafolder>data</datafolder>
<save folder="\\Vestrigal\\Example\\" extension="vss"/>
<setting file="system.xml"/>
<screen width="1280" height="720" bpp="32" fps="60"/>
<network>
  <information></information>
  <update></update>
  <updateinformation></updateinformation>
  <updatefile></updatefile>
</network>
<version>100</version>
"""

LAYOUT = """<?xml version="1.0" encoding="UTF-8"?>
<script>
  <scenario>scenario\\main.txt</scenario>
</script>
<name>
  <plate x="12" y="-34" mark="【" default="parts\\plate.png" textx="14" texty="7" fontsize="22" color="#FFFFFF"/>
</name>
<messagewindow file="parts\\window.png" x="240" y="470" width="800" height="200" alpha="100">
  <font x="24" y="26" width="40" height="150" size="26" weight="4" color="#FFFFFF" edgecolor="#102040"/>
</messagewindow>
<select>
  <base x="550" y="200" topx="0" topy="0" stepx="0" stepy="90"/>
  <bar file="parts\\bar.png" over="parts\\bar_on.png"/>
  <text x="16" y="14" size="26" color="#FFFFFF"/>
</select>
"""

FONT_NOTE = """The example game's font, vestrigal.ttf
=====================================

As for the demo (demo/FONT.txt): configuring the build copies the IPA Gothic face of the Debian
package fonts-ipafont-gothic here, unchanged, under the name the engine loads. A game of your own
puts its own font file here under that name.
"""

# UTF-8 here, Shift-JIS (CP932) on disk.
SCENARIO = """# The example game: one page, then one choice: again (back to the title label) or quit.
LABEL TITLE
【ガイド】
こんにちは。これはヴェストリガルの
いちばん小さなゲームです。

SELECT ANSWER, "もう一度", "おわる"
IF ANSWER = 0 THEN RESET
QUIT
"""


def panel(w, h, fill, rim):
    def pixel(x, y):
        if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
            return rim + (255,)
        return fill + (255,)

    return pixel


def write_text(path, text, encoding):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode(encoding))


if __name__ == "__main__":
    data = os.path.join(OUT, "data")
    write_text(os.path.join(OUT, "vestrigal.xml"), DEFINITION, "cp932")
    write_text(os.path.join(OUT, "FONT.txt"), FONT_NOTE, "ascii")
    write_text(os.path.join(data, "system.xml"), LAYOUT, "utf-8")
    write_text(os.path.join(data, "scenario", "main.txt"), SCENARIO, "cp932")
    parts = os.path.join(data, "parts")
    write_png(os.path.join(parts, "window.png"), 800, 200, panel(800, 200, (24, 32, 56), (160, 184, 224)))
    write_png(os.path.join(parts, "plate.png"), 220, 40, panel(220, 40, (40, 64, 112), (160, 184, 224)))
    write_png(os.path.join(parts, "bar.png"), 180, 56, panel(180, 56, (32, 48, 80), (160, 184, 224)))
    write_png(os.path.join(parts, "bar_on.png"), 180, 56, panel(180, 56, (64, 96, 160), (240, 240, 255)))
    system = os.path.join(data, "System")
    shutil.rmtree(system, ignore_errors=True)
    shutil.copytree(os.path.join("demo", "data", "System"), system)
