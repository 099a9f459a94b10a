#!/usr/bin/env python3
"""Names defined at file level in two source files of one test program.

The test programs build as unity batches (several .cpp files in one translation unit), where two
file-local helpers of one name either clash or, with different parameters, silently overload each
other so that a test calls the other file's helper. Every file-level function, type, variable or
alias name must therefore be unique within its program. Usage: check-test-names.py <tests dir>."""
import pathlib
import re
import sys

DEFINITION = [
    # function definitions and declarations at column 0 (not TEST macros)
    re.compile(r'^(?!TEST|TYPED_TEST|INSTANTIATE|MATCHER|using |namespace |return |template\b)'
               r'(?:(?:static|inline|constexpr|const|extern|\[\[nodiscard\]\])\s+)*'
               r'[A-Za-z_][\w:<>,\*&\s]*?[\s\*&>](\w+)\s*\('),
    re.compile(r'^(?:template\s*<[^>]*>\s*)?(?:class|struct|enum(?:\s+class)?|union)\s+(\w+)\b(?!\s*;)'),
    re.compile(r'^using\s+(\w+)\s*='),
    # variables: `Type name = ...;`, `Type name{...};`, `Type name;`, `Type a = 1, b = 2;`
    re.compile(r'^(?!namespace\b)(?:(?:static|inline|constexpr|const|thread_local)\s+)*[A-Za-z_][\w:<>,\*&]*\s+([A-Za-z_]\w*)\s*(?:=|\{|;|\[)'),
]
EXTRA_VARS = re.compile(r',\s*([A-Za-z_]\w*)\s*=')
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'operator', 'main', 'sizeof', 'else', 'case', 'default'}


def names_in(path):
    """{name: how it is defined}; an alias keeps its whole line, since identical aliases may repeat."""
    found = {}
    for line in path.read_text(encoding='utf-8', errors='replace').splitlines():
        if not line or line[0] in ' \t#/}{)':
            continue
        for pattern in DEFINITION:
            m = pattern.match(line)
            if m and m.group(1) not in KEYWORDS:
                found[m.group(1)] = line.strip() if pattern is DEFINITION[2] else None
                if pattern is DEFINITION[3]:
                    found.update(dict.fromkeys(EXTRA_VARS.findall(line)))
                break
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    clashes = []
    for program in sorted(p for p in root.iterdir() if p.is_dir() and p.name not in ('data', 'support')):
        owners = {}
        for source in sorted(program.rglob('*.cpp')):
            for name, alias in names_in(source).items():
                owners.setdefault(name, []).append((source.relative_to(root).as_posix(), alias))
        for name, defs in sorted(owners.items()):
            files = [f for f, _ in defs]
            same_alias = defs[0][1] is not None and all(a == defs[0][1] for _, a in defs)
            if len(files) > 1 and not same_alias:
                clashes.append(f'test_{program.name}: "{name}" is defined in {", ".join(files)}')
    for c in clashes:
        print(c)
    if clashes:
        print(f'{len(clashes)} file-level name(s) defined in more than one file of a test program: '
              'rename them (the programs build as unity batches).')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
