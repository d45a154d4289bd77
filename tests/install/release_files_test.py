"""The files that the installer and the zip carry, made by
tools/release_files.py, and the zip that the build packed.

  python3 release_files_test.py SOURCE_DIR BUILD_DIR VERSION

BUILD_DIR is the Windows build; the release package that scripts/release.sh
makes from it is in BUILD_DIR/../release.
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

SOURCE = BUILD = VERSION = None


def tool(*args):
    return subprocess.run(
        [sys.executable, os.path.join(SOURCE, "tools", "release_files.py")] +
        list(args), capture_output=True, text=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def published_universal():
    for line in read(os.path.join(SOURCE, "examples", "tolvek.ini")).split(b"\r\n"):
        if line.startswith(b"Universal="):
            return line[len(b"Universal="):].split(b" ")[0]
    raise AssertionError("the example has no Universal")


def crlf_only(data):
    return data.count(b"\n") == data.count(b"\r\n")


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.example = os.path.join(SOURCE, "examples", "tolvek.ini")

    def out(self, name):
        return os.path.join(self.dir, name)

    def test_guide_becomes_windows_1252_text_with_crlf(self):
        fixtures = os.path.join(SOURCE, "tests", "install", "fixtures")
        result = tool("guide", os.path.join(fixtures, "guide-sample.md"),
                      self.out("guide.txt"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(self.out("guide.txt")),
                         read(os.path.join(fixtures, "guide-sample.txt")))

    def test_guide_with_a_character_windows_1252_lacks_is_refused(self):
        src = self.out("guide.md")
        with open(src, "w", encoding="utf-8") as f:
            f.write("# Guide\n\nTout est pr\u00eat \u2713\n")
        result = tool("guide", src, self.out("guide.txt"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("line 3", result.stderr)
        self.assertFalse(os.path.exists(self.out("guide.txt")))

    def test_guide_quotes_each_message_of_the_guard_in_its_words(self):
        # The catalogue's texts by code; a null entry shows nothing.
        with open(os.path.join(SOURCE, "src", "common", "message_texts.cpp"),
                  encoding="utf-8") as f:
            catalogue = f.read()
        table = catalogue[catalogue.index("aszText"):
                          catalogue.index("aszCaption")]
        table = table[table.index("{") + 1:]
        entries = re.findall(r'NULL|(?:"(?:[^"\\]|\\.)*"\s*)+', table)
        texts = ["".join(re.findall(r'"((?:[^"\\]|\\.)*)"', e))
                 for e in entries]
        with open(os.path.join(SOURCE, "docs", "guide.md"),
                  encoding="utf-8") as f:
            guide = " ".join(f.read().split())
        # 10, 11 and 14 are in the catalogue, but no routine returns them;
        # the next period's start and the supervisor's pause are written
        # with an example.
        examples = {18: "16:00", 20: "30"}
        for code, text in enumerate(texts):
            if not text or code in (10, 11, 14):
                continue
            with self.subTest(code=code):
                example = text.replace("%s", examples.get(code, ""))
                self.assertIn("« %s »" % example, guide)

    def test_example_loses_only_its_universal_password(self):
        result = tool("example", self.example, self.out("exemple"))
        self.assertEqual(result.returncode, 0, result.stderr)
        made = read(self.out("exemple"))
        self.assertNotIn(published_universal(), made)
        self.assertTrue(crlf_only(made))
        source = read(self.example).split(b"\r\n")
        lines = made.split(b"\r\n")
        # One comment is added before the emptied value, saying why.
        note_at = lines.index(b"Universal=") - 1
        self.assertTrue(lines[note_at].startswith(b";"))
        expected = [b"Universal=" if l.startswith(b"Universal=") else l
                    for l in source]
        self.assertEqual(lines[:note_at] + lines[note_at + 1:], expected)
        self.assertTrue(all(len(l) <= 127 for l in lines))

    def test_new_ini_model_has_the_comments_and_no_account(self):
        result = tool("new-ini", self.example, self.out("nouveau.ini"))
        self.assertEqual(result.returncode, 0, result.stderr)
        made = read(self.out("nouveau.ini"))
        self.assertNotIn(published_universal(), made)
        self.assertTrue(crlf_only(made))
        lines = made.split(b"\r\n")
        headers = [l for l in lines if l.startswith(b"[")]
        self.assertEqual(headers, [b"[Comment]", b"[Security]", b"[Users]"])
        source = read(self.example).split(b"\r\n")
        first_account = [i for i, l in enumerate(source)
                         if l.startswith(b"[")][3]
        self.assertEqual([l for l in lines if l.startswith(b";")],
                         [l for l in source[:first_account]
                          if l.startswith(b";")])


class Package(unittest.TestCase):
    def test_zip_holds_exactly_the_package_files(self):
        path = os.path.join(BUILD, "tolvek-%s.zip" % VERSION)
        with zipfile.ZipFile(path) as z:
            self.assertEqual(sorted(z.namelist()), sorted(
                ["tolvek.exe", "tolvek-verif.exe", "tolvek.ini.exemple",
                 "guide.txt"]))
            for exe in ("tolvek.exe", "tolvek-verif.exe"):
                self.assertEqual(z.read(exe), read(os.path.join(BUILD, exe)))
            example = z.read("tolvek.ini.exemple")
            self.assertNotIn(published_universal(), example)
            guide = z.read("guide.txt")
            guide.decode("cp1252")
            self.assertTrue(crlf_only(guide))
            self.assertGreater(len(guide), 0)


    def test_release_folder_holds_the_build_files_and_their_sums(self):
        release = os.path.join(os.path.dirname(BUILD), "release")
        names = ["tolvek-setup-%s.exe" % VERSION, "tolvek-%s.zip" % VERSION]
        self.assertEqual(sorted(os.listdir(release)),
                         sorted(names + ["SHA256SUMS"]))
        sums = []
        for name in names:
            data = read(os.path.join(release, name))
            self.assertEqual(data, read(os.path.join(BUILD, name)))
            sums.append("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name))
        with open(os.path.join(release, "SHA256SUMS")) as f:
            self.assertEqual(sorted(f.readlines()), sorted(sums))


if __name__ == "__main__":
    SOURCE, BUILD, VERSION = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
