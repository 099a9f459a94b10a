#!/usr/bin/env python3
"""Names defined at file level in two source files of one unity-built target.

The test programs and the engine libraries build as unity batches (several .cpp files in one
translation unit), where two file-local helpers of one name either clash or, with different
parameters, silently overload each other so that a caller gets the other file's helper.
- tests: every file-level function, type, variable or alias name must be unique within its program.
- engine libraries: rather than forbidding such names, `groups` puts a library's sources into
  unity groups where no file's file-local name (in an unnamed namespace, static, a namespace-scope
  constant or a macro) appears in another file of its group.
Usage: check-unity-names.py tests <tests dir> | check-unity-names.py groups <size> <source>..."""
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


MACRO = re.compile(r'^#\s*define\s+(\w+)', re.M)
USING = re.compile(r'^using\s+namespace\s', re.M)
IDENTIFIER = re.compile(r'\b[A-Za-z_]\w*')
COMMENT = re.compile(r'//[^\n]*')
ANON_OPEN = re.compile(r'^namespace\s*\{')
NAMED_OPEN = re.compile(r'^namespace\s+[\w:]+\s*\{')
ANON_CLOSE = re.compile(r'^\}\s*//\s*namespace\s*$')
INTERNAL = re.compile(r'^(?:static|constexpr|const)\b')


def names_in(path, local_only=False):
    """{name: how it is defined}; an alias keeps its whole line, since identical aliases may repeat.
    local_only: {name: whether it is file-local (unnamed namespace, static, constant, macro)},
    leaving out declarations of external names."""
    found = {}
    anonymous = False
    for line in path.read_text(encoding='utf-8', errors='replace').splitlines():
        if ANON_OPEN.match(line):
            anonymous = True
        elif NAMED_OPEN.match(line) or ANON_CLOSE.match(line):
            anonymous = False
        macro = MACRO.match(line)
        if local_only and macro:
            found[macro.group(1)] = True
        if not line or line[0] in ' \t#/}{)':
            continue
        for pattern in DEFINITION:
            m = pattern.match(line)
            if m and m.group(1) not in KEYWORDS:
                if local_only:
                    local = anonymous or bool(INTERNAL.match(line))
                    if not local and line.rstrip().endswith(';'):
                        break  # a declaration of an external name
                    found[m.group(1)] = local
                    break
                found[m.group(1)] = line.strip() if pattern is DEFINITION[2] else None
                if pattern is DEFINITION[3]:
                    found.update(dict.fromkeys(EXTRA_VARS.findall(line)))
                break
    return found


def unity_groups(size, sources):
    """[[source, ...], ...]: groups of at most `size` sources in their given order. A file's
    file-local names must not appear in another file of its group (there they would clash with,
    overload or hide the name that file means); a file whose macros leak comes last in its group,
    one per group; a file with `using namespace` at file level, which would meet every name of
    that namespace, stays alone."""
    texts = {s: pathlib.Path(s).read_text(encoding='utf-8', errors='replace') for s in sources}
    local = {s: {n for n, is_local in names_in(pathlib.Path(s), local_only=True).items() if is_local}
             for s in sources}
    words = {s: set(IDENTIFIER.findall(COMMENT.sub('', t))) for s, t in texts.items()}
    macros = {s for s, t in texts.items() if MACRO.search(t)}
    alone = [s for s, t in texts.items() if USING.search(t)]

    def clash(a, b):
        return bool(local[a] & words[b]) or bool(local[b] & words[a])

    groups = []
    for source in sources:
        if source in alone:
            continue
        for group in groups:
            if (len(group) < size and not (source in macros and any(g in macros for g in group))
                    and not any(clash(source, g) for g in group)):
                group.append(source)
                break
        else:
            groups.append([source])
    return [sorted(group, key=lambda s: s in macros) for group in groups if len(group) > 1]
    return groups


def test_clashes(root):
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
    return clashes


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == 'tests':
        clashes = test_clashes(pathlib.Path(sys.argv[2]))
    elif len(sys.argv) >= 3 and sys.argv[1] == 'groups':
        for number, group in enumerate(unity_groups(int(sys.argv[2]), sys.argv[3:])):
            for source in group:
                print(f'{number} {source}')
        return 0
    else:
        print(__doc__)
        return 2
    for c in clashes:
        print(c)
    if clashes:
        print(f'{len(clashes)} file-level name(s) defined in more than one file of a test program: '
              'rename them (the programs build as unity batches).')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
