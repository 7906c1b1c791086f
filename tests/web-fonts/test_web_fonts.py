"""The web build's font subsets and glyph check (tools/web_fonts.py), on small fixture trees.

    python3 -m unittest discover -s tests/web-fonts      (scripts/test-web.sh runs it)

Needs Debian's python3-fonttools and python3-brotli.
"""

import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

REPO = pathlib.Path(__file__).resolve().parents[2]
TOOL = REPO / "tools" / "web_fonts.py"
FONT = REPO / "third_party" / "nanum" / "NanumSquareR.ttf"

sys.path.insert(0, str(TOOL.parent))
import web_fonts  # noqa: E402


def run(*args):
    return subprocess.run([sys.executable, str(TOOL), *map(str, args)],
                          capture_output=True, text=True)


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text), encoding="utf-8")


class ShownTexts(unittest.TestCase):
    """What counts as shown: literals and page texts, never comments or code."""

    CASES = [
        # (name, reader, source, characters that must be found, characters that must not)
        ("C++ literals of every form", web_fonts.cpp_literals,
         'auto a = "가"; auto b = u8"나"; auto c = U\'\\uB2E4\'; auto d = "\\U0000B77C";\n'
         'auto e = R"x(마 "바")x"; auto f = L"사";',
         "가나다라마바사", ""),
        ("C++ comments and digit separators", web_fonts.cpp_literals,
         '// 주석\nint n = 1\'000; /* 설명 "아" */ auto s = "자"; // 차\n',
         "자", "주석설명아차"),
        ("JavaScript strings, templates and comments", web_fonts.js_literals,
         'var a = "가", b = \'나\', c = `다${x}`; // 라\n/* 마 */ var d = "\\uBC14";\n'
         'var r = x / 2 / y; var t = "사";',
         "가나다바사", "라마"),
        ("JavaScript regular expressions are not comments", web_fonts.js_literals,
         'var ok = /^[가-힣]+\\/\\//.test(s); var z = "자";',
         "가힣자", ""),
        ("HTML text and attributes", web_fonts.html_texts,
         '<p title="가">나 &amp; 다</p><!-- 라 --><script>var m = "마";</script>'
         '<style>.x::after { content: "바"; }</style><span aria-label="사"></span>',
         "가나다&사", "라마바"),
    ]

    def test_readers(self):
        for name, reader, source, found, absent in self.CASES:
            with self.subTest(name):
                text = "".join(reader(source))
                for ch in found:
                    self.assertIn(ch, text)
                for ch in absent:
                    self.assertNotIn(ch, text)

    def test_tree_sources_and_always_shown_characters(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            write_tree(root, {
                "src/deep/a.cpp": 'const char* t = "로미카"; // 없음\n',
                "src/b.hpp": 'constexpr auto dot = "●";\n',
                "web/index.html": "<h1>시작</h1>",
                "web/app.js": 'setText(n, "끝…");\n',
                "notes.md": "이 파일은 읽지 않음",
            })
            where = web_fonts.character_sources(root)
            for ch in "로미카●시작끝…0#·~ ":
                self.assertIn(ch, where)
            for ch in "없음파일\n":
                self.assertNotIn(ch, where)
            self.assertEqual(where["로"], str(root / "src/deep/a.cpp"))


class SubsetAndCheck(unittest.TestCase):
    """The subset has what the texts need; the check fails, naming them, when a font lacks any."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.root = pathlib.Path(cls.tmp.name) / "tree"
        write_tree(cls.root, {
            "src/texts.cpp": 'auto t = "번호를 눌러 주세요"; auto d = "●";\n',
            "web/index.html": "<p>로미카 · 시작</p>",
            "web/app.js": 'var s = "기록";\n',
        })
        cls.ttf = pathlib.Path(cls.tmp.name) / "out" / "game.ttf"
        cls.woff2 = pathlib.Path(cls.tmp.name) / "out" / "page.woff2"
        for out in (cls.ttf, cls.woff2):
            result = run("subset", "--root", cls.root, "--name", "Romika Test", FONT, out)
            if result.returncode != 0:
                raise AssertionError(result.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def fixture(self, text):
        path = pathlib.Path(self.tmp.name) / "fixture.txt"
        path.write_text(text, encoding="utf-8")
        return path

    def test_subset_holds_the_texts_and_little_else(self):
        shown = set(web_fonts.character_sources(self.root))
        for out in (self.ttf, self.woff2):
            have = web_fonts.font_characters(out)
            self.assertLessEqual(shown, have)
            self.assertNotIn("훈", have)
        self.assertLess(self.ttf.stat().st_size, FONT.stat().st_size // 10)
        self.assertEqual(self.woff2.read_bytes()[:4], b"wOF2")

    def test_subset_is_renamed_and_keeps_its_copyright(self):
        from fontTools.ttLib import TTFont
        names = TTFont(str(self.ttf))["name"]
        family = {str(r) for r in names.names if r.nameID in (1, 4, 6, 16)}
        self.assertTrue(family)
        self.assertFalse([n for n in family if "Nanum" in n], family)
        self.assertIn("Romika Test", family)
        self.assertIn("NAVER", names.getDebugName(0))

    def test_check(self):
        cases = [
            # (name, extra text, exit status, characters the message must name)
            ("the tree's own texts", None, 0, ""),
            ("a text with a character the subset lacks", "훈련을 시작", 1, "훈련"),
            ("a character no source font has", "전화 \u2603", 1, "\u2603"),
        ]
        for name, extra, status, named in cases:
            with self.subTest(name):
                args = ["check", "--root", self.root]
                if extra is not None:
                    args += ["--text", self.fixture(extra)]
                result = run(*args, self.ttf, self.woff2)
                self.assertEqual(result.returncode, status, result.stderr)
                for ch in named:
                    self.assertIn(f"U+{ord(ch):04X}", result.stderr)
                    self.assertIn("fixture.txt", result.stderr)
                if status:
                    self.assertIn("game.ttf has no glyph", result.stderr)
                    self.assertIn("page.woff2 has no glyph", result.stderr)
                    self.assertNotIn("U+C2DC", result.stderr, "시 is in the subset")


if __name__ == "__main__":
    unittest.main()
