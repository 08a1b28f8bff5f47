#!/usr/bin/env python3
"""Checks that docs/ARCHITECTURE.md names only what exists.

    architecture_test.py <source root>

Every code name the document writes must be in the tree: each span in code marks (a path, or the names
in it), and in its drawn blocks every name written as code is (CamelCase, k-constants, WM_ messages). A
name that a change renamed or removed fails the test until the document follows.
"""
import pathlib
import re
import sys
import unittest

ROOT = pathlib.Path(sys.argv[1]).resolve()
del sys.argv[1:2]
DOC = ROOT / "docs" / "ARCHITECTURE.md"
TREES = ["app", "src", "tests", "tools", "scripts"]
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
# In a drawn block, a word is code when it is CamelCase, a k-constant or an upper-case name with "_".
CODE_WORD = re.compile(r"\b(?:[A-Z][a-z0-9]+[A-Z][A-Za-z0-9]*|[a-z]+[A-Z][A-Za-z0-9]*|k[A-Z][A-Za-z0-9]*|"
                       r"[A-Z][A-Z0-9]*_[A-Z0-9_]+)\b")


def tree_words():
    words = set()
    for tree in TREES:
        for path in (ROOT / tree).rglob("*"):
            if path == pathlib.Path(__file__).resolve():
                continue  # this test names what must not exist
            if path.is_file() and path.suffix in {".h", ".cpp", ".py", ".sh", ".txt", ".rc", ".cmake"}:
                words.update(IDENTIFIER.findall(path.read_text(encoding="utf-8", errors="replace")))
    return words


def spans(text):
    """The doc's code-mark spans."""
    return re.findall(r"`([^`\n]+)`", text)


def drawn_words(text):
    """Code words of the indented (drawn) blocks."""
    found = []
    for line in text.splitlines():
        if line.startswith("    "):
            found.extend(CODE_WORD.findall(line))
    return found


def names_of_span(span):
    """The names a code span writes: a call's name (not its argument words), both sides of :: and ->."""
    if span.startswith(("/", "-")) or span[0].isdigit():
        return []  # a switch or a number
    head = span.split("(")[0]
    return IDENTIFIER.findall(head)


def is_path(span):
    return "/" in span and not span.startswith("/") or span.endswith((".cpp", ".h", ".md", ".py"))


class ArchitectureDoc(unittest.TestCase):
    def setUp(self):
        self.text = DOC.read_text(encoding="utf-8")
        self.words = tree_words()

    def test_every_path_exists(self):
        for span in spans(self.text):
            if not is_path(span):
                continue
            with self.subTest(span=span):
                matches = list(ROOT.glob(span)) or list(ROOT.glob("**/" + span))
                self.assertTrue(matches, f"no such path: {span}")

    def test_every_code_name_exists(self):
        names = []
        for span in spans(self.text):
            if not is_path(span):
                names.extend(names_of_span(span))
        names.extend(drawn_words(self.text))
        self.assertGreater(len(names), 50, "the document names the tree's parts")
        missing = sorted({name for name in names if name not in self.words})
        self.assertEqual([], missing, "named in docs/ARCHITECTURE.md, but nowhere in the tree")

    def test_the_check_catches_a_name_that_does_not_exist(self):
        self.assertFalse("DefaultSelection" in self.words, "the removed selection rule is gone")
        self.assertEqual(["PlanRun"], names_of_span("PlanRun(mode, records, central slot, request)"))
        self.assertEqual(["TForm", "Synchronize"], names_of_span("TForm::Synchronize"))
        self.assertEqual(["OnSetupComplete", "WM_SETUP_CLOSE"],
                         drawn_words("    window thread: OnSetupComplete, then WM_SETUP_CLOSE and the end"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
