#!/usr/bin/env python3
"""The include rules: the real tree keeps them, and a broken rule is caught
(shown on small fixture trees built in a temporary folder)."""

import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECKER = ROOT / "tools" / "check_includes.py"


def run_checker(root):
    result = subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def write_tree(root, files):
    for path, text in files.items():
        target = Path(root) / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(textwrap.dedent(text))


# A core that may use the standard library and the model table, a GUI folder
# that may use widgets and the core, and a tools folder with one exception.
GOOD_TREE = {
    "core/README.md": "Models.\nAllowed includes: standard library\n",
    "core/models.h": "#pragma once\n#include <cstdint>\n",
    "analysis/README.md": "Fit.\nAllowed includes: standard library, Eigen, `core/`\n",
    "analysis/fit.h": "#pragma once\n#include <vector>\n#include <Eigen/Core>\n#include \"core/models.h\"\n",
    "analysis/fit.cpp": "#include \"analysis/fit.h\"\n#include \"fit.h\"\n#include <cmath>\n",
    "gui/README.md": "GUI.\nAllowed includes: standard library, Qt Core, Qt Widgets, `gui/**`, `analysis/`, `core/`\n",
    "gui/panel.cpp": "#include <QString>\n#include <QWidget>\n#include \"analysis/fit.h\"\n#include \"core/models.h\"\n",
    "gui/panel.h": "#pragma once\n",
    "tools/README.md": ("Tools.\nAllowed includes: standard library, Qt Core, `analysis/`\n"
                        "Allowed includes for `preview.cpp`: Qt Widgets, `core/`\n"),
    "tools/sim.cpp": "#include <QCoreApplication>\n#include \"analysis/fit.h\"\n",
    "tools/sim.h": "#pragma once\n",
    "tools/preview.cpp": "#include <QWidget>\n#include \"core/models.h\"\n",
}


class RealTree(unittest.TestCase):
    def test_project_keeps_its_rules(self):
        code, output = run_checker(ROOT)
        self.assertEqual(code, 0, output)


class FixtureTrees(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = Path(self.dir.name)
        write_tree(self.root, GOOD_TREE)

    def tearDown(self):
        self.dir.cleanup()

    def test_good_tree_passes(self):
        code, output = run_checker(self.root)
        self.assertEqual(code, 0, output)

    def test_forbidden_includes_are_named_by_file_and_line(self):
        cases = [
            # (file, text, what the report must say)
            ("analysis/curves.cpp", "#include <cmath>\n#include <QWidget>\n",
             "analysis/curves.cpp:2: #include <QWidget>: analysis/ may not use QtWidgets"),
            ("analysis/curves.cpp", "#include \"tools/sim.h\"\n",
             "analysis/curves.cpp:1: #include \"tools/sim.h\": analysis/ may not include tools/"),
            ("core/models.cpp", "#include <QString>\n",
             "core/models.cpp:1: #include <QString>: core/ may not use QtCore"),
            ("analysis/hash.cpp", "#include <nettle/sha2.h>\n",  # a library, not a POSIX header
             "analysis/hash.cpp:1: #include <nettle/sha2.h>: analysis/ may not use nettle"),
            ("tools/sim2.cpp", "#include <QWidget>\n",  # the exception is for preview.cpp only
             "tools/sim2.cpp:1: #include <QWidget>: tools/ may not use QtWidgets"),
            ("analysis/sub/deep.cpp", "#include <QString>\n",  # a subfolder without README inherits
             "analysis/sub/deep.cpp:1: #include <QString>: analysis/sub/ may not use QtCore"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                write_tree(self.root, {path: text})
                code, output = run_checker(self.root)
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)
                (self.root / path).unlink()

    def test_no_core_includes_the_widget_layer_whatever_its_readme_says(self):
        write_tree(self.root, {
            "tools/README.md": "Tools.\nAllowed includes: standard library, `gui/`\n",
            "tools/sim.cpp": "#include \"gui/panel.h\"\n",
        })
        code, output = run_checker(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("tools/sim.cpp:1: #include \"gui/panel.h\": only gui/ may include gui/", output)

    def test_cycle_between_folders_is_reported(self):
        write_tree(self.root, {
            "storage/README.md": "Files.\nAllowed includes: standard library, `link/`\n",
            "storage/settings.cpp": "#include \"link/record.h\"\n",
            "link/README.md": "Link.\nAllowed includes: standard library, `storage/`\n",
            "link/record.h": "#pragma once\n#include \"storage/settings.h\"\n",
            "storage/settings.h": "#pragma once\n",
        })
        code, output = run_checker(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("cycle between folders link/, storage/", output)
        self.assertIn("storage/settings.cpp:1", output)
        self.assertIn("link/record.h:2", output)

    def test_unknown_rule_item_is_an_error_not_a_pass(self):
        write_tree(self.root, {"analysis/README.md": "Allowed includes: standard library, Qt Wigdets\n"})
        code, output = run_checker(self.root)
        self.assertEqual(code, 2, output)
        self.assertIn("Qt Wigdets", output)


if __name__ == "__main__":
    unittest.main()
