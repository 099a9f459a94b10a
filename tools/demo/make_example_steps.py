#!/usr/bin/env python3
"""Writes the guided first game of the game maker's guide (docs/example/steps/): one folder per
step, each a game that runs on its own. A step holds its game definition, its layout and its
scenario; the pictures, the music, the shared system files and the font are the example's
(docs/example/data, written by make_example_game.py and here), reached through links, so the steps
do not copy them. Run from the repository root after make_example_game.py; the output is
committed."""
import os
import shutil

from make_example_game import DEFINITION, LAYOUT, panel, write_text
from make_pictures import write_png

EXAMPLE = os.path.join("docs", "example")
STEPS = os.path.join(EXAMPLE, "steps")

# The layout of step 1 is the example's; each later step adds to it.
LAYOUT_BASE = LAYOUT.replace("</messagewindow>", "%(buttons)s</messagewindow>")

# Step 5: the message window's system-menu button, the system menu, the save and load screens and
# the settings page (the pictures are the demo's slot pictures, copied into the example).
SYSTEM_MENU_BUTTON = """  <button>
    <systemmenu x="700" y="160" normal="slots\\menu.png" over="slots\\menu_over.png"/>
  </button>
"""

SAVE_LOAD = """<dialog>
  <systemmenu file="slots\\sysmenu.png" x="490" y="180">
    <save x="40" y="20" normal="slots\\item1.png" over="slots\\item1_over.png"/>
    <load x="40" y="75" normal="slots\\item2.png" over="slots\\item2_over.png"/>
    <config x="40" y="130" normal="slots\\item3.png" over="slots\\item3_over.png"/>
    <title x="40" y="185" normal="slots\\item5.png" over="slots\\item5_over.png"/>
    <exit x="40" y="240" normal="slots\\item6.png" over="slots\\item6_over.png"/>
    <close x="40" y="295" normal="slots\\item4.png" over="slots\\item4_over.png"/>
  </systemmenu>
</dialog>
""" + "".join("""<%(mode)s x="0" y="0" itemx="80" itemy="70" stepx="580" stepy="170" column="2" row="3" pagemax="5">
  <base file="slots\\base_%(mode)s.png"/>
  <empty file="slots\\empty.png" over="slots\\panel_over.png"/>
  <data file="slots\\data.png" over="slots\\panel_over.png"/>
  <autosave file="slots\\autosave.png" over="slots\\panel_over.png"/>
  <thumbnail x="10" y="10"/>
  <datefont x="160" y="10" size="16" color="#C0D0F0"/>
  <titlefont x="160" y="34" size="18" color="#FFFFFF"/>
  <messagefont x="160" y="62" width="360" height="80" size="18" color="#FFFFFF"/>
  <dustbox x="500" y="10" file="slots\\dust.png" over="slots\\dust_over.png"/>
  <prev x="80" y="610" file="slots\\page1.png" over="slots\\page1_over.png"/>
  <next x="250" y="610" file="slots\\page2.png" over="slots\\page2_over.png"/>
  <back x="1050" y="610" file="slots\\page3.png" over="slots\\page3_over.png"/>
</%(mode)s>
""" % {"mode": m} for m in ("save", "load")) + """<mainconfig base="slots\\config_main.png" x="0" y="0">
  <messagespeed>
    <volume x="300" y="150" file="slots\\track.png" over="slots\\knob.png"/>
    <value x="730" y="150" size="22" color="#FFFFFF"/>
  </messagespeed>
  <autospeed>
    <volume x="300" y="280" file="slots\\track.png" over="slots\\knob.png"/>
    <value x="730" y="280" size="22" color="#FFFFFF"/>
  </autospeed>
  <back x="1050" y="610" file="slots\\page3.png" over="slots\\page3_over.png"/>
</mainconfig>
"""

# Step 6: a medal, the gallery grid and the medal screen.
EXTRAS = """<medalholder>
  <medal00 file="extras\\medal.png" title="ふたつめの結末" on="extras\\medal.png" off="extras\\medal_off.png" data="pictures\\room.png"/>
</medalholder>
<cgmode x="140" y="120" stepx="260" stepy="200" column="3" row="2" cgfolder="">
  <next x="880" y="560" file="extras\\next.png"/>
  <prev x="140" y="560" file="extras\\prev.png"/>
</cgmode>
<medalmode x="140" y="120" stepx="200" stepy="200" column="4" row="2">
  <next x="880" y="560" file="extras\\next.png"/>
  <prev x="140" y="560" file="extras\\prev.png"/>
</medalmode>
"""

PAGE = """【ガイド】
こんにちは。これはヴェストリガルで
つくる、はじめてのゲームです。

"""

STORY = """BGM "bgm\\theme.ogg"
BG "pictures\\room.png"
CHARA 1, "pictures\\guide.png"
【ガイド】
ここは案内所。背景と人物が出ました。
クリックかZキーで先へ進みます。

"""

CHOICE = """SELECT ANSWER, "左の道", "右の道"
VISITS = VISITS + 1
IF ANSWER = 0 THEN GOTO LEFTEND
【ガイド】
右の道を選びましたね。[VISITS]回目の旅でした。
おしまい。

%(right)sGOTO THEEND
LABEL LEFTEND
【ガイド】
左の道を選びましたね。[VISITS]回目の旅でした。
おしまい。

LABEL THEEND
CHARAOFF
"""

TITLE_HEAD = """LABEL TITLE
ADVMENUOFF
WINDOWCLOSE
BG "pictures\\title.png"
SELECT MENU, %(items)s
"""

SHOOTING = """【ガイド】
空へ出てみましょう。矢印キーで動いて、Zキーで撃ちます。

WINDOWCLOSE
CHARAOFF
BG "pictures\\frame.png"
TOLVIMAREX 1
BG "pictures\\room.png"
BLACKIN
CHARA 1, "pictures\\guide.png"
SKYSCORE = _SCORE
IF _STGCLEAR < 1 THEN GOTO SKYLOST
【ガイド】
ステージを越えました。得点は[SKYSCORE]点です。

GOTO SKYEND
LABEL SKYLOST
【ガイド】
おしかったですね。得点は[SKYSCORE]点です。

LABEL SKYEND
"""


def step_scenarios():
    """(folder, layout, scenario) of each step, in order."""
    plain = LAYOUT_BASE % {"buttons": ""}
    with_menu = LAYOUT_BASE % {"buttons": SYSTEM_MENU_BUTTON} + SAVE_LOAD
    steps = []
    steps.append(("1-page", plain, "# Step 1: one page, then the game ends.\nLABEL TITLE\n" + PAGE + "QUIT\n"))
    steps.append(("2-picture", plain,
                  "# Step 2: music, a background and a character under the page.\nLABEL TITLE\n" + STORY + PAGE +
                  "QUIT\n"))
    steps.append(("3-choice", plain,
                  "# Step 3: a choice with two endings and a variable that counts the plays.\nLABEL TITLE\n" +
                  STORY + CHOICE % {"right": ""} + "IF VISITS < 2 THEN GOTO TITLE\nQUIT\n"))
    title = TITLE_HEAD % {"items": '"はじめる", "おわる"'} + "IF MENU = 1 THEN QUIT\nADVMENUON\n"
    steps.append(("4-title", plain,
                  "# Step 4: a title screen. ADVMENUOFF keeps the menus away from it, ADVMENUON brings them\n"
                  "# back for the story, and RESET comes back to LABEL TITLE at the end.\n" + title + STORY +
                  CHOICE % {"right": ""} + "RESET\n"))
    title5 = (TITLE_HEAD % {"items": '"はじめる", "つづきから", "設定", "おわる"'} +
              "IF MENU = 1 THEN LOADSYSTEM\nIF MENU = 1 THEN GOTO TITLE\n"
              "IF MENU = 2 THEN CONFIGSYSTEM\nIF MENU = 2 THEN GOTO TITLE\n"
              "IF MENU = 3 THEN QUIT\nADVMENUON\n")
    steps.append(("5-save", with_menu,
                  "# Step 5: save, load and settings: the title continues from a save (LOADSYSTEM) and opens\n"
                  "# the settings (CONFIGSYSTEM); in the story the window's menu button opens the system menu.\n" +
                  title5 + STORY + CHOICE % {"right": ""} + "RESET\n"))
    title6 = (TITLE_HEAD % {"items": '"はじめる", "つづきから", "設定", "おまけ", "おわる"'} +
              "IF MENU = 1 THEN LOADSYSTEM\nIF MENU = 1 THEN GOTO TITLE\n"
              "IF MENU = 2 THEN CONFIGSYSTEM\nIF MENU = 2 THEN GOTO TITLE\n"
              "IF MENU = 3 THEN GOTO EXTRAS\nIF MENU = 4 THEN QUIT\nADVMENUON\n")
    extras = """LABEL EXTRAS
SELECT EXTRA, "ギャラリー", "メダル", "スタッフ", "もどる"
IF EXTRA = 0 THEN GALLERYOPEN
IF EXTRA = 1 THEN MEDALOPEN
IF EXTRA = 2 THEN GOSUB STAFF
IF EXTRA = 3 THEN GOTO TITLE
KEYWAIT
GALLERYCLOSE
MEDALCLOSE
GOTO EXTRAS
LABEL STAFF
ADDSTAFFROLLNAME "シナリオ", "あなた"
ADDSTAFFROLLSPACER 60
ADDSTAFFROLLNAME "エンジン", "Vestrigal"
WAIT 240
CLOSESTAFFROLLSYSTEM
RETURN
"""
    gallery = 'RESETGALLERYDATA\nADDGALLERYDATA "room.png", "pictures\\\\room.png"\n'
    steps.append(("6-extras", with_menu + EXTRAS,
                  "# Step 6: extras: a medal for the right-hand ending, the gallery of the pictures seen, the\n"
                  "# medal screen and a staff roll, reached from the title.\n" + gallery.replace("\\\\", "\\") +
                  title6 + STORY + CHOICE % {"right": "MEDAL 0\n"} + "RESET\n" + extras))
    steps.append(("7-shooting", with_menu + EXTRAS,
                  "# Step 7: a shooting episode between the pages. Its files are written into the data folder\n"
                  "# by build/tools/vgshootingdata (section 10 of the guide).\n" + gallery.replace("\\\\", "\\") +
                  title6 + STORY + SHOOTING + CHOICE % {"right": "MEDAL 0\n"} + "RESET\n" + extras))
    return steps


def title_picture(x, y):
    r = 20 + 60 * y // 719
    g = 40 + 80 * y // 719
    b = 90 + 120 * y // 719
    if 150 <= y < 154 and 340 <= x < 940:
        return (240, 220, 160, 255)
    return (r, g, b, 255)


def room_picture(x, y):
    if y > 500:  # the floor
        return (120 + (x // 80 % 2) * 20, 90, 70, 255)
    if 160 <= x < 420 and 120 <= y < 330:  # a window
        return (170, 210, 250, 255) if (x - 160) % 130 > 4 and (y - 120) % 105 > 4 else (90, 70, 60, 255)
    return (200, 190, 170, 255)


def guide_picture(x, y):
    # 300 x 560: a round head over a long coat, transparent around them.
    dx, dy = x - 150, y - 90
    if dx * dx + dy * dy < 60 * 60:
        return (250, 220, 200, 255)
    if 150 <= y and abs(x - 150) < 40 + (y - 150) // 5:
        return (60, 90, 150, 255)
    return (0, 0, 0, 0)


def frame_picture(x, y):
    # The shooting screen (1024 x 576, centred) shows through the middle; a frame around it.
    if 128 <= x < 1152 and 72 <= y < 648:
        return (0, 0, 0, 0)
    if 120 <= x < 1160 and 64 <= y < 656:
        return (240, 220, 160, 255)
    return (30, 40, 70, 255)


def link(target, name):
    if os.path.lexists(name):
        os.remove(name)
    os.symlink(target, name)


if __name__ == "__main__":
    data = os.path.join(EXAMPLE, "data")
    pictures = os.path.join(data, "pictures")
    write_png(os.path.join(pictures, "title.png"), 1280, 720, title_picture)
    write_png(os.path.join(pictures, "room.png"), 1280, 720, room_picture)
    write_png(os.path.join(pictures, "guide.png"), 300, 560, guide_picture)
    write_png(os.path.join(pictures, "frame.png"), 1280, 720, frame_picture)
    extras = os.path.join(data, "extras")
    write_png(os.path.join(extras, "medal.png"), 160, 160, panel(160, 160, (200, 160, 40), (250, 230, 160)))
    write_png(os.path.join(extras, "medal_off.png"), 160, 160, panel(160, 160, (60, 60, 70), (120, 120, 130)))
    # The page arrows and the slot screens' labelled pictures are the demo's.
    for arrow in ("next.png", "prev.png"):
        shutil.copyfile(os.path.join("demo", "data", "demo", "extras", arrow), os.path.join(extras, arrow))
    write_png(os.path.join(data, "thumbnail", "room.png"), 240, 135, lambda x, y: room_picture(x * 16 // 3, y * 16 // 3))
    write_png(os.path.join(data, "thumbnail", "empty.png"), 240, 135, panel(240, 135, (40, 40, 48), (90, 90, 100)))
    for folder, source in (("slots", os.path.join("demo", "data", "slots")),):
        shutil.rmtree(os.path.join(data, folder), ignore_errors=True)
        shutil.copytree(source, os.path.join(data, folder))
    os.makedirs(os.path.join(data, "bgm"), exist_ok=True)
    shutil.copyfile(os.path.join("demo", "data", "bgm", "demo_day.ogg"), os.path.join(data, "bgm", "theme.ogg"))

    for folder, layout, scenario in step_scenarios():
        game = os.path.join(STEPS, folder)
        write_text(os.path.join(game, "vestrigal.xml"),
                   DEFINITION.replace("Vestrigal Example", "Vestrigal Example, step " + folder)
                   .replace("\\Vestrigal\\Example\\", "\\Vestrigal\\ExampleStep" + folder[0] + "\\"), "cp932")
        write_text(os.path.join(game, "data", "system.xml"), layout, "utf-8")
        write_text(os.path.join(game, "data", "scenario", "main.txt"), scenario, "cp932")
        link(os.path.join("..", "..", "vestrigal.ttf"), os.path.join(game, "vestrigal.ttf"))
        for shared in ("System", "parts", "pictures", "bgm", "slots", "extras", "thumbnail"):
            link(os.path.join("..", "..", "..", "data", shared), os.path.join(game, "data", shared))
