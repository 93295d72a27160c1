#!/usr/bin/env python3
"""Fails when an #include under src/ crosses to a module that docs/architecture.md's
module table does not let the including module use, or when a module has no row.

A module is a directory under src/ with a CMakeLists.txt; a file belongs to the
deepest module above it. Only the program's own files are judged: *_test.cc,
*_test.h and the test helpers beside them (test_*.h) may reach test support. The "May use" column lists module names, with
two group forms ("every `cmd/*` group", "the cncf modules"); third-party names
(Boost, fmt, OpenSSL, ...) and parenthesised remarks are not ours to judge here.

Test support lives under tests/ (the test API server, loopback servers, test
certificates), never in a module: a program file that includes a header found
under tests/ is named too.

Usage: scripts/check-deps.py [REPOSITORY_ROOT]
"""

import os
import re
import sys

TABLE_FILE = "docs/architecture.md"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def find_modules(src):
    modules = []
    for dirpath, _, filenames in os.walk(src):
        if "CMakeLists.txt" in filenames and dirpath != src:
            modules.append(os.path.relpath(dirpath, src).replace(os.sep, "/"))
    return sorted(modules)


def module_of(path, modules):
    """The deepest module holding path (relative to src/), or None."""
    best = None
    for m in modules:
        if path.startswith(m + "/") and (best is None or len(m) > len(best)):
            best = m
    return best


def split_top_level(text):
    """Splits on commas outside parentheses, dropping parenthesised remarks."""
    items, depth, current = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth = max(0, depth - 1)
        elif ch == "," and depth == 0:
            items.append(current)
            current = ""
        elif depth == 0:
            current += ch
    items.append(current)
    return [i.strip() for i in items if i.strip()]


def read_table(path):
    """Returns {module: [allowed patterns]} and {module: table line number}."""
    allowed, lines = {}, {}
    in_table = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            stripped = line.strip()
            if stripped.startswith("| Module |"):
                in_table = True
                continue
            if not in_table:
                continue
            if not stripped.startswith("|"):
                if allowed:
                    break
                continue
            cells = [c.strip() for c in stripped.strip("|").split("|")]
            if len(cells) < 3 or set(cells[0]) <= set("-: "):
                continue
            names = re.findall(r"`([^`]+)`", cells[0])
            uses = []
            for item in split_top_level(cells[-1]):
                item = item.replace("`", "").strip()
                if item == "the cncf modules":
                    uses.append("cncf/*")
                elif item.startswith("every ") and item.endswith(" group"):
                    uses.append(item[len("every "):-len(" group")].strip())
                else:
                    uses.append(item)
            for name in names:
                allowed[name] = uses
                lines[name] = number
    return allowed, lines


def may_use(user, used, allowed):
    for pattern in allowed.get(user, []):
        if pattern == used:
            return True
        if pattern.endswith("/*") and used.startswith(pattern[:-1]):
            return True
    return False


def is_test_file(name):
    helper = name.startswith("test_") and name.endswith(".h")
    return name.endswith("_test.cc") or name.endswith("_test.h") or helper


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    src = os.path.join(root, "src")
    tests = os.path.join(root, "tests")
    table_path = os.path.join(root, TABLE_FILE)
    modules = find_modules(src)
    allowed, table_lines = read_table(table_path)
    problems = []

    for m in modules:
        if m not in allowed:
            problems.append(
                f"src/{m}: module {m} has no row in the module table of {TABLE_FILE}; add one: "
                f"| `{m}` | what it owns | the modules it may use |"
            )
    for name in sorted(allowed):
        if name not in modules:
            problems.append(f"{TABLE_FILE}:{table_lines[name]}: the table names module {name}, "
                            f"but src/{name} has no CMakeLists.txt")

    missing = {}  # (user, used) -> first offending include
    test_support = []  # program files including test support
    for dirpath, _, filenames in os.walk(src):
        for name in sorted(filenames):
            if not name.endswith((".cc", ".h")) or is_test_file(name):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            user = module_of(rel, modules)
            if user is None:
                continue  # src/main.cc: the executable, linked against cmd/root
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if not os.path.exists(os.path.join(src, target)):
                        if os.path.exists(os.path.join(tests, target)):
                            test_support.append((f"src/{rel}:{number}: #include \"{target}\"", target))
                        continue  # generated, or not ours
                    used = module_of(target, modules)
                    if used is None or used == user or user not in allowed:
                        continue
                    if not may_use(user, used, allowed):
                        missing.setdefault((user, used), f"src/{rel}:{number}: #include \"{target}\"")

    for (user, used), where in sorted(missing.items()):
        problems.append(
            f"{where}: module {user} may not use {used}: the module table ({TABLE_FILE}:{table_lines[user]}) "
            f"does not list {used} under \"May use\" for {user}; add it there if the dependency is "
            f"meant, or include something {user} may use"
        )

    for where, target in test_support:
        problems.append(f"{where}: program code may not use test support (tests/{target}); "
                        f"only tests (*_test.cc, *_test.h, test_*.h) may")

    if problems:
        print("check-deps: the include graph and the module table disagree:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
