#!/usr/bin/env python3
"""Makes the README's screenshots of the demo (docs/demo-*.png) from frame dumps of the real game:
runs the built engine headless in demo/ with scripted input, each shot from the scene it shows,
and copies the dumped frame into docs/. The same build and data give the same pictures.

    python3 tools/demo/make_screenshots.py [path to the vestrigal executable]   (default build/vestrigal)
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# name, the scene's label (None: the title), the frame to keep, the input script.
SHOTS = [
    ("demo-title.png", None, 120, ""),
    # The square on the first day: both characters, Minato speaking.
    ("demo-story.png", "DAY1", 560,
     "".join("@pump %d mouse 200 600 left\n@pump %d mouse 200 600\n" % (f, f + 2) for f in range(100, 520, 20))),
    # The eve of the festival: the evening's choice.
    ("demo-choice.png", "FINALE", 395,
     "".join("@pump %d key Z down\n@pump %d key Z up\n" % (f, f + 2) for f in range(100, 380, 20))
     + "@pump 385 mouse 640 368\n"),
]


def main():
    game = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "vestrigal"))
    docs = os.path.join(ROOT, "docs")
    for name, label, frame, script in SHOTS:
        with tempfile.TemporaryDirectory() as work:
            inputs = os.path.join(work, "input.txt")
            with open(inputs, "w") as f:
                f.write(script)
            env = dict(os.environ, VG_HEADLESS="1", VG_MAX_FRAMES=str(frame), VG_DUMP_FRAMES=str(frame),
                       VG_DUMP_DIR=os.path.join(work, "dumps"), VG_INPUT=inputs,
                       XDG_DATA_HOME=os.path.join(work, "user"))
            if label:
                env["VG_START_LABEL"] = label
            subprocess.run([game], cwd=os.path.join(ROOT, "demo"), env=env, check=True)
            shutil.copyfile(os.path.join(work, "dumps", "frame-%06d.png" % frame), os.path.join(docs, name))
            print("docs/" + name)


if __name__ == "__main__":
    main()
