#!/usr/bin/env python3
"""The engine's text is Shift-JIS (CP932) bytes; its sources are UTF-8. gcc converts the string and
character literals itself (-fexec-charset=CP932); clang cannot, so a clang build compiles copies of
the sources whose literals hold non-ASCII text, each such literal written in CP932 as octal escapes
(comments and u8/u/U/L literals are left as they are). The copies stand in for the sources through
a clang file-system overlay (-ivfsoverlay), which keeps the sources' own names in diagnostics,
__FILE__ and dependency files.

  exec-charset.py overlay <source dir> <copies dir> <overlay.yaml> <folder>...
      writes the copies (only those whose text changed) and the overlay naming them
  exec-charset.py check <source dir> <work dir> <gcc> <clang or -> <folder>...
      compiles every non-ASCII literal of the folders' sources as gcc sees it (UTF-8, converted by
      -fexec-charset=CP932) and as the clang build sees it (the copies' escapes, by clang when it
      is given), runs both programs and compares the bytes they print, literal by literal
"""
import os
import subprocess
import sys

EXTENSIONS = (".cpp", ".h", ".hpp", ".inc", ".cc")
# Prefixes of literals whose encoding -fexec-charset does not change.
KEPT_PREFIXES = {"u8", "u", "U", "L", "u8R", "uR", "UR", "LR"}


class Literal:
    def __init__(self, start, end, body, raw, line):
        self.start, self.end = start, end  # the literal's span in the text, quotes included
        self.body = body  # the text between the quotes (a raw string's contents)
        self.raw = raw  # a raw string: its body holds no escapes
        self.line = line


def literals(text):
    """The ordinary narrow string and character literals of C++ source text (raw ones included)."""
    found = []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            # A number, digit separators (1'000) and exponent signs included.
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "_.'" or
                             (text[j] in "+-" and text[j - 1] in "eEpP")):
                j += 1
            i = j
        elif c.isalpha() or c == "_":
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            word = text[i:j]
            if j < n and text[j] in "\"'" and (word in KEPT_PREFIXES or word in ("R",)):
                end, body, line2 = literal_at(text, j, word.endswith("R"), line)
                if word == "R":
                    found.append(Literal(i, end, body, True, line))
                line = line2
                i = end
            else:
                i = j
        elif c in "\"'":
            end, body, line2 = literal_at(text, i, False, line)
            found.append(Literal(i, end, body, False, line))
            line = line2
            i = end
        else:
            i += 1
    return found


def literal_at(text, i, raw, line):
    """The end, body and following line number of the literal whose quote is at i."""
    quote = text[i]
    if raw:
        paren = text.index("(", i)
        closing = ")" + text[i + 1:paren] + '"'
        end = text.index(closing, paren)
        body = text[paren + 1:end]
        end += len(closing)
        return end, body, line + body.count("\n")
    j = i + 1
    while text[j] != quote:
        if text[j] == "\\":
            j += 1
        elif text[j] == "\n":
            raise ValueError("line %d: literal not closed" % line)
        j += 1
    return j + 1, text[i + 1:j], line


# CP932 bytes of each non-ASCII character, from the C library's converter, the one gcc uses (for
# characters with two codes, such as the IBM and NEC-selected extension rows, Python's own codec
# picks the other code).
_cp932 = {}


def learn_cp932(chars):
    """Converts the characters not converted yet, all in one run of iconv."""
    new = sorted(set(chars) - set(_cp932))
    if not new:
        return
    out = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input="\n".join(new).encode("utf-8"),
                         capture_output=True)
    if out.returncode != 0:
        # Some character has no CP932 form: find which, one at a time.
        for ch in new:
            one = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=ch.encode("utf-8"),
                                 capture_output=True)
            if one.returncode != 0:
                raise ValueError("%r (U+%04X) has no CP932 form" % (ch, ord(ch)))
            _cp932[ch] = one.stdout
        return
    for ch, data in zip(new, out.stdout.split(b"\n")):
        _cp932[ch] = data


def escaped(ch):
    """The CP932 bytes of one non-ASCII character as octal escapes (never more than three digits)."""
    return "".join("\\%03o" % b for b in _cp932[ch])


def converted_literal(lit, text, path):
    quote = text[lit.start] if not lit.raw else '"'
    out = []
    for ch in lit.body:
        if ord(ch) < 0x80:
            if lit.raw:
                out.append({"\\": "\\\\", '"': '\\"', "\n": "\\n", "\r": "\\r", "\t": "\\t"}.get(ch, ch))
            else:
                out.append(ch)
        else:
            try:
                learn_cp932(ch)
                out.append(escaped(ch))
            except ValueError as e:
                raise ValueError("%s:%d: %s" % (path, lit.line, e))
    return quote + "".join(out) + quote


def non_ascii_literals(text):
    """The ordinary literals of the text that hold non-ASCII characters, their CP932 bytes learnt."""
    found = [lit for lit in literals(text) if any(ord(ch) >= 0x80 for ch in lit.body)]
    try:
        learn_cp932(ch for lit in found for ch in lit.body if ord(ch) >= 0x80)
    except ValueError:
        pass  # the caller names the literal with its line
    return found


def convert(text, path):
    """The text with every non-ASCII ordinary literal in CP932 escapes; None when none has any."""
    parts, last, changed = [], 0, False
    found = non_ascii_literals(text)
    for lit in found:
        parts.append(text[last:lit.start])
        parts.append(converted_literal(lit, text, path))
        last = lit.end
        changed = True
    if not changed:
        return None
    parts.append(text[last:])
    return "".join(parts)


def sources(source_dir, folders):
    for folder in folders:
        for root, dirs, files in os.walk(os.path.join(source_dir, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    yield os.path.join(root, name)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write_if_changed(path, text):
    if os.path.exists(path) and read(path) == text:
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def overlay(source_dir, copies_dir, overlay_path, folders):
    source_dir = os.path.realpath(source_dir)
    copies_dir = os.path.realpath(copies_dir)
    by_dir = {}
    for path in sources(source_dir, folders):
        text = convert(read(path), path)
        if text is None:
            continue
        rel = os.path.relpath(path, source_dir)
        copy = os.path.join(copies_dir, rel)
        write_if_changed(copy, text)
        by_dir.setdefault(os.path.dirname(path), []).append((os.path.basename(path), copy))
    roots = []
    for directory in sorted(by_dir):
        files = ",\n".join("        {'type': 'file', 'name': '%s', 'external-contents': '%s'}" % (name, copy)
                           for name, copy in by_dir[directory])
        roots.append("    {'type': 'directory', 'name': '%s', 'contents': [\n%s\n    ]}" % (directory, files))
    write_if_changed(overlay_path, "{'version': 0, 'use-external-names': false, 'roots': [\n%s\n]}\n" %
                     ",\n".join(roots))
    return sum(len(v) for v in by_dir.values())


def check(source_dir, work_dir, gcc, clang, folders):
    """Compiles every non-ASCII ordinary literal both ways and compares the bytes, one by one."""
    utf8, cp932, where = [], [], []
    for path in sources(source_dir, folders):
        text = read(path)
        found = non_ascii_literals(text)
        for lit in found:
            original = text[lit.start:lit.end]
            if text[lit.start] == "'":
                original, copy = "std::string(1, %s)" % original, "std::string(1, %s)" % converted_literal(
                    lit, text, path)
            else:
                copy = converted_literal(lit, text, path)
            utf8.append(original)
            cp932.append(copy)
            where.append("%s:%d" % (os.path.relpath(path, source_dir), lit.line))
    os.makedirs(work_dir, exist_ok=True)
    program = """#include <cstdio>
#include <string>
static const std::string kLiterals[] = {
%s
};
int main() {
    for (const std::string& s : kLiterals) {
        for (unsigned char c : s) std::printf("%%02x", c);
        std::printf("\\n");
    }
}
"""
    outputs = []
    for name, items, compiler, flags in (("gcc", utf8, gcc, ["-finput-charset=UTF-8", "-fexec-charset=CP932"]),
                                         ("clang", cp932, clang if clang != "-" else gcc, [])):
        src = os.path.join(work_dir, "literals_%s.cpp" % name)
        exe = os.path.join(work_dir, "literals_%s" % name)
        write_if_changed(src, program % ",\n".join("    " + item for item in items))
        subprocess.run([compiler, "-std=c++20", "-w"] + flags + [src, "-o", exe], check=True)
        outputs.append(subprocess.run([exe], check=True, capture_output=True, text=True).stdout.splitlines())
    differ = [i for i in range(len(where)) if outputs[0][i] != outputs[1][i]]
    for i in differ[:20]:
        print("%s: gcc gives %s, the clang build %s" % (where[i], outputs[0][i], outputs[1][i]))
    print("%d non-ASCII literals compared (gcc %s, clang build by %s): %d differ" %
          (len(where), gcc, clang if clang != "-" else gcc, len(differ)))
    return 1 if differ or len(outputs[0]) != len(where) else 0


def main(argv):
    try:
        if len(argv) >= 5 and argv[1] == "overlay":
            count = overlay(argv[2], argv[3], argv[4], argv[5:])
            return 0 if count >= 0 else 1
        if len(argv) >= 6 and argv[1] == "check":
            return check(argv[2], argv[3], argv[4], argv[5], argv[6:])
    except ValueError as e:
        print("exec-charset: %s" % e, file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
