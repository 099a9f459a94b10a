#!/usr/bin/env python3
"""Writes the rule picture of the demo scenario's screen-effect scene (demo/data/demo/effects/):
a greyscale picture whose brightness orders the pixels of the wipe, dark first. Run from the
repository root; the output is committed."""
import os

from make_pictures import write_png


def rule(x, y):
    # 160 x 90, stretched over the screen: dark at the left, bright at the right, with the
    # lower rows a little later than the upper ones (the end-to-end test uses the same rule).
    v = (3 * (x * 255 // 159) + y * 255 // 89) // 4
    return (v, v, v, 255)


if __name__ == "__main__":
    out = os.path.join("demo", "data", "demo", "effects")
    write_png(os.path.join(out, "rule.png"), 160, 90, rule)
