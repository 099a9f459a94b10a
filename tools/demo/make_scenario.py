#!/usr/bin/env python3
"""Writes the demo's scenario (demo/data/scenario/*.txt) from its sources in tools/demo/scenario/:
the same text in Shift-JIS with CR LF line ends, as the engine reads it. A character that
Shift-JIS cannot hold stops the writer with the file and line named.

    python3 tools/demo/make_scenario.py [data folder]     (default: demo/data)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "demo", "data")
    source = os.path.join(HERE, "scenario")
    out = os.path.join(data, "scenario")
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if not name.endswith(".txt"):
            continue
        with open(os.path.join(source, name), encoding="utf-8") as f:
            lines = f.read().split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        encoded = []
        for number, line in enumerate(lines, 1):
            try:
                encoded.append(line.encode("cp932"))
            except UnicodeEncodeError as e:
                sys.exit("make_scenario: %s line %d: %r has no Shift-JIS form" % (name, number, line[e.start]))
        with open(os.path.join(out, name), "wb") as f:
            f.write(b"".join(l + b"\r\n" for l in encoded))


if __name__ == "__main__":
    main()
