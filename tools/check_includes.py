#!/usr/bin/env python3
"""Holds every source folder to the include rules its README states.

Each checked folder's README (README.md or readme.md) has a line

    Allowed includes: standard library, Eigen, `core/`

and may add rules for single files of that folder:

    Allowed includes for `ui_preview.cpp`, `app_screenshot.cpp`: Qt Widgets, `gui/platform/`

Items are library names (see LIBRARIES below) and project paths in backticks:
`x/` allows the files directly in folder x, `x/**` folder x and everything below
it, `x/y.h` that one file. A folder may always include its own files; a folder
without a README follows the nearest parent that has one, but it is a folder of
its own for the cycle check. The folders checked are those of CHECKED_ROOTS
that hold a README with an "Allowed includes" line, and their subfolders.

Prints one line per broken rule (file:line: what and why) and every cycle
between folders; exits 1 when there is any, 0 otherwise.
Usage: check_includes.py [ROOT]   (default: the project root)
"""

from __future__ import annotations

import glob
import os
import re
import sys
from pathlib import Path

CHECKED_ROOTS = ["core", "analysis", "storage", "link", "records", "report", "cli", "tools", "gui"]
# The widget layer: whatever a README says, no folder outside it includes a file in it.
GUI_ROOT = "gui"
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
RULE_RE = re.compile(r"^\s*Allowed includes(?: for (?P<files>[^:]+))?:\s*(?P<items>.+?)\s*$")

LIBRARIES = {
    "standard library": "std",
    "posix": "posix",
    "eigen": "Eigen",
    "googletest": "gtest",
    "qt core": "QtCore",
    "qt gui": "QtGui",
    "qt widgets": "QtWidgets",
    "qt network": "QtNetwork",
    "qt serialport": "QtSerialPort",
    "qt charts": "QtCharts",
    "qt uitools": "QtUiTools",
    "qt test": "QtTest",
    "qt svg": "QtSvg",
    "qt printsupport": "QtPrintSupport",
    "libpq": "libpq",
    "nettle": "nettle",
}

# PostgreSQL's client library.
LIBPQ_HEADERS = {"libpq-fe.h", "libpq-events.h", "postgres_ext.h", "pg_config_ext.h"}

C_HEADERS = {
    "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h", "iso646.h",
    "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h", "stdalign.h", "stdarg.h", "stdatomic.h",
    "stdbool.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "stdnoreturn.h", "string.h", "tgmath.h",
    "threads.h", "time.h", "uchar.h", "wchar.h", "wctype.h",
}


def qt_header_modules() -> dict[str, str]:
    """Qt class headers (<QString>) by module, read off the installed Qt."""
    modules: dict[str, str] = {}
    for root in sorted(glob.glob("/usr/include/*/qt6")) + sorted(glob.glob("/usr/include/qt6")):
        for module_dir in sorted(Path(root).glob("Qt*")):
            for header in module_dir.iterdir():
                if header.name.startswith("Q") and "." not in header.name:
                    modules.setdefault(header.name, module_dir.name)
    return modules


def library_of(header: str, qt_modules: dict[str, str]) -> str:
    first = header.split("/", 1)[0]
    if first.startswith("Qt") and "/" in header:
        return first
    if header in qt_modules:
        return qt_modules[header]
    if header.startswith("Q") and "." not in header:
        return "QtCore"  # a Qt header this machine lacks: the strictest guess still needs Qt
    if header in LIBPQ_HEADERS:
        return "libpq"
    if first == "nettle":
        return "nettle"  # <nettle/sha2.h>
    if first == "Eigen" or first == "unsupported":
        return "Eigen"
    if first in ("gtest", "gmock"):
        return "gtest"
    if "." not in header and "/" not in header:
        return "std"  # <vector>, <cstdint>
    if header in C_HEADERS:
        return "std"
    return "posix"  # <unistd.h>, <sys/stat.h>, <termios.h>


class Rule:
    def __init__(self, text: str, where: str):
        self.text = text.strip()
        self.libraries: set[str] = set()
        self.folders: set[str] = set()
        self.trees: set[str] = set()
        self.files: set[str] = set()
        for raw in self.text.split(","):
            item = raw.strip().rstrip(".")
            if not item:
                continue
            paths = re.findall(r"`([^`]+)`", item)
            if paths:
                for path in paths:
                    if path.endswith("/**"):
                        self.trees.add(path[:-3].rstrip("/"))
                    elif path.endswith("/"):
                        self.folders.add(path.rstrip("/"))
                    else:
                        self.files.add(path)
                continue
            key = item.lower()
            if key not in LIBRARIES:
                raise ValueError(f"{where}: unknown item '{item}' in an Allowed includes line")
            self.libraries.add(LIBRARIES[key])

    def allows_library(self, library: str) -> bool:
        return library in self.libraries

    def allows_path(self, path: str) -> bool:
        folder = os.path.dirname(path)
        if path in self.files or folder in self.folders:
            return True
        return any(folder == tree or folder.startswith(tree + "/") for tree in self.trees)


def read_rules(readme: Path, where: str) -> tuple[Rule | None, dict[str, Rule]]:
    folder_rule = None
    file_rules: dict[str, Rule] = {}
    for line in readme.read_text(encoding="utf-8").splitlines():
        m = RULE_RE.match(line)
        if not m:
            continue
        rule = Rule(m.group("items"), where)
        if m.group("files"):
            for name in re.findall(r"`([^`]+)`", m.group("files")):
                file_rules[name] = rule
        else:
            folder_rule = rule
    return folder_rule, file_rules


def readme_of(folder: Path) -> Path | None:
    for name in ("README.md", "readme.md"):
        if (folder / name).is_file():
            return folder / name
    return None


def check(root: Path) -> list[str]:
    qt_modules = qt_header_modules()
    problems: list[str] = []
    rules: dict[str, tuple[Rule, dict[str, Rule]]] = {}  # folder -> its rule (own or inherited)
    edges: dict[str, dict[str, str]] = {}  # folder -> included folder -> first place

    sources: list[Path] = []
    for top in CHECKED_ROOTS:
        base = root / top
        if not base.is_dir():
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            folder = Path(dirpath)
            rel = folder.relative_to(root).as_posix()
            readme = readme_of(folder)
            own = read_rules(readme, rel) if readme else (None, {})
            if own[0] is not None:
                rules[rel] = (own[0], own[1])
            elif rel != top and os.path.dirname(rel) in rules:
                rules[rel] = (rules[os.path.dirname(rel)][0], own[1])
            for name in sorted(filenames):
                if Path(name).suffix in SOURCE_SUFFIXES:
                    sources.append(folder / name)

    for source in sources:
        rel = source.relative_to(root).as_posix()
        folder = os.path.dirname(rel)
        if folder not in rules:
            continue
        folder_rule, file_rules = rules[folder]
        extra = file_rules.get(os.path.basename(rel))
        for number, line in enumerate(source.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE_RE.match(line)
            if not m:
                continue
            kind, header = m.groups()
            if header.endswith(".moc") or header.startswith("moc_") or header.startswith("ui_"):
                continue  # generated by the build
            if kind == '"' and "/" in header and (root / header).exists():
                target_folder = os.path.dirname(header)
                if target_folder == folder:
                    continue
                edges.setdefault(folder, {}).setdefault(target_folder, f"{rel}:{number}")
                inside_gui = folder == GUI_ROOT or folder.startswith(GUI_ROOT + "/")
                if header.startswith(GUI_ROOT + "/") and not inside_gui:
                    problems.append(f"{rel}:{number}: #include \"{header}\": only {GUI_ROOT}/ may include "
                                    f"{GUI_ROOT}/ (the cores know no widget and no panel)")
                    continue
                if folder_rule.allows_path(header) or (extra and extra.allows_path(header)):
                    continue
                problems.append(f"{rel}:{number}: #include \"{header}\": {folder}/ may not include "
                                f"{target_folder}/ (its README allows: {folder_rule.text})")
                continue
            if kind == '"':
                continue  # a file of the same folder
            library = library_of(header, qt_modules)
            if folder_rule.allows_library(library) or (extra and extra.allows_library(library)):
                continue
            problems.append(f"{rel}:{number}: #include <{header}>: {folder}/ may not use {library} "
                            f"(its README allows: {folder_rule.text})")

    problems.extend(find_cycles(edges))
    return problems


def find_cycles(edges: dict[str, dict[str, str]]) -> list[str]:
    """Every strongly connected group of folders, with one include per edge as evidence."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    stack: list[str] = []
    on_stack: set[str] = set()
    groups: list[list[str]] = []

    def visit(node: str) -> None:
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, {})):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                group.append(top)
                if top == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    out = []
    for group in groups:
        evidence = [f"{edges[a][b]} ({a}/ -> {b}/)" for a in group for b in sorted(edges.get(a, {})) if b in group]
        out.append("cycle between folders " + ", ".join(f"{g}/" for g in group) + ": " + "; ".join(evidence))
    return out


def main() -> int:
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent).resolve()
    try:
        problems = check(root)
    except ValueError as error:
        print(error, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include rule(s) broken", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
