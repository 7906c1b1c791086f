#!/usr/bin/env python3
"""Font subsets for the web build, cut to the characters the game and its page can show.

    web_fonts.py chars  [--root DIR] [--text FILE...]              print the character set
    web_fonts.py subset [--root DIR] [--text FILE...] [--name NAME] IN OUT
    web_fonts.py check  [--root DIR] [--text FILE...] FONT...

The texts are read from the sources themselves, so a new or changed text needs no list to be
kept: the string and character literals of every C++ file under src/ (comments left out), the
text and attribute values of web/*.html and the string literals of web/*.js, plus printable
ASCII, the prompt's dot U+25CF and the middle dot U+00B7. --text adds plain text files, all of
whose characters count.

`subset` writes a TrueType file, or WOFF2 when OUT ends in .woff2. The fonts come under the
OFL with Reserved Font Names, which a modified version may not carry, so a subset is renamed
(--name, default "Romika Web"); its copyright and licence records stay.

`check` fails (status 1) when a character of a text has no glyph in one of the FONTs, naming
each missing character and a file it comes from.
"""

import argparse
import html.parser
import pathlib
import sys
import unicodedata

# Shown however the texts change: digits and punctuation of numbers and counts, and the two
# dots that are drawn as text.
EXTRA = "".join(chr(c) for c in range(0x20, 0x7F)) + "\u25cf\u00b7"

# ---- Reading the texts ------------------------------------------------------------------

CPP_PREFIXES = {"u8", "u", "U", "L"}
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v",
           "0": "\0", "'": "'", '"': '"', "\\": "\\", "?": "?", "`": "`", "/": "/", "$": "$"}


def _escape(text, i, js):
    """Reads the escape after the backslash at text[i]; gives (characters, next index)."""
    c = text[i + 1] if i + 1 < len(text) else ""
    if c == "u" and js and text[i + 2:i + 3] == "{":
        end = text.index("}", i + 3)
        return chr(int(text[i + 3:end], 16)), end + 1
    if c in ("u", "U"):
        width = 4 if c == "u" else 8
        digits = text[i + 2:i + 2 + width]
        return chr(int(digits, 16)), i + 2 + width
    if c == "x":
        j = i + 2
        limit = j + 2 if js else len(text)
        while j < limit and j < len(text) and text[j] in "0123456789abcdefABCDEF":
            j += 1
        value = int(text[i + 2:j], 16)
        # In a narrow C++ string \x is one byte of the UTF-8 text, not a character.
        return (chr(value) if value < 0x80 or js else ""), j
    if c in "01234567" and not js:
        j = i + 1
        while j < i + 4 and j < len(text) and text[j] in "01234567":
            j += 1
        value = int(text[i + 1:j], 8)
        return (chr(value) if value < 0x80 else ""), j
    if c == "\n":
        return "", i + 2  # a line continuation
    return ESCAPES.get(c, c), i + 2


def _quoted(text, i, quote, js):
    """Reads the literal whose opening quote is text[i]; gives (content, next index)."""
    out = []
    j = i + 1
    while j < len(text):
        c = text[j]
        if c == "\\":
            chars, j = _escape(text, j, js)
            out.append(chars)
        elif c == quote:
            return "".join(out), j + 1
        elif c == "\n" and quote != "`":
            break  # unterminated: the line ends it, as a compiler would complain
        else:
            out.append(c)
            j += 1
    return "".join(out), j


def _word_before(text, i):
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] == "_"):
        j -= 1
    return text[j:i]


def _after_comment(text, i):
    """Where the // or /* comment that starts at i ends (the line end stays)."""
    if text.startswith("//", i):
        end = text.find("\n", i)
        return len(text) if end < 0 else end
    end = text.find("*/", i + 2)
    return len(text) if end < 0 else end + 2


def cpp_literals(text):
    """The contents of the string and character literals of a C++ source, comments left out."""
    found = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith(("//", "/*"), i):
            i = _after_comment(text, i)
        elif c == '"':
            word = _word_before(text, i)
            if word.endswith("R") and word[:-1] in CPP_PREFIXES | {""}:
                open_paren = text.index("(", i)
                delimiter = ")" + text[i + 1:open_paren] + '"'
                end = text.index(delimiter, open_paren)
                found.append(text[open_paren + 1:end])
                i = end + len(delimiter)
            else:
                literal, i = _quoted(text, i, '"', js=False)
                found.append(literal)
        elif c == "'":
            word = _word_before(text, i)
            if word and word not in CPP_PREFIXES:
                i += 1  # a digit separator, as in 1'000
            else:
                literal, i = _quoted(text, i, "'", js=False)
                found.append(literal)
        else:
            i += 1
    return found


# After these a slash starts a regular expression, not a division.
JS_REGEX_AFTER = set("(,=:[!&|?{};+-*%<>~^") | {""}
JS_REGEX_WORDS = {"return", "typeof", "case", "do", "else", "in", "instanceof", "new", "void",
                  "delete", "throw", "yield", "await"}


def js_literals(text):
    """The contents of the string and template literals of a JavaScript source."""
    found = []
    i = 0
    n = len(text)
    last = ""  # the last significant character or word, to tell a regex from a division
    while i < n:
        c = text[i]
        if text.startswith(("//", "/*"), i):
            i = _after_comment(text, i)
        elif c in "\"'`":
            literal, i = _quoted(text, i, c, js=True)
            found.append(literal)
            last = c
        elif c == "/" and (last in JS_REGEX_AFTER or last in JS_REGEX_WORDS):
            j = i + 1
            in_class = False
            while j < n and text[j] != "\n":
                if text[j] == "\\":
                    j += 2
                    continue
                if text[j] == "[":
                    in_class = True
                elif text[j] == "]":
                    in_class = False
                elif text[j] == "/" and not in_class:
                    break
                j += 1
            found.append(text[i + 1:j])  # a character in a pattern may be one that is shown
            i = j + 1
            last = "/"
        elif c.isspace():
            i += 1
        elif c.isalnum() or c in "_$":
            j = i
            while j < n and (text[j].isalnum() or text[j] in "_$"):
                j += 1
            last = text[i:j]
            i = j
        else:
            last = c
            i += 1
    return found


class _HtmlTexts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found = []
        self._code = 0  # inside <script> or <style>

    def handle_starttag(self, tag, attrs):
        self.found.extend(value for _, value in attrs if value)
        if tag in ("script", "style"):
            self._code += 1

    def handle_endtag(self, tag):
        if tag in ("script", "style") and self._code:
            self._code -= 1

    def handle_data(self, data):
        if not self._code:
            self.found.append(data)


def html_texts(text):
    """The text and attribute values of an HTML page, its comments and scripts left out."""
    parser = _HtmlTexts()
    parser.feed(text)
    parser.close()
    return parser.found


def shown(ch):
    """Whether a character is one that is drawn: not a control, format or line separator."""
    return not unicodedata.category(ch).startswith(("C", "Zl", "Zp"))


def source_files(root):
    src = sorted(p for p in (root / "src").rglob("*") if p.suffix in (".cpp", ".hpp", ".h"))
    web = sorted((root / "web").glob("*.html")) + sorted((root / "web").glob("*.js"))
    return src + web


def texts_of(path):
    text = path.read_text(encoding="utf-8")
    if path.suffix in (".cpp", ".hpp", ".h"):
        return cpp_literals(text)
    if path.suffix == ".html":
        return html_texts(text)
    if path.suffix in (".js", ".mjs"):
        return js_literals(text)
    return [text]


def character_sources(root, extra_texts=()):
    """Every character shown, mapped to the first file it was found in."""
    where = {}
    for ch in EXTRA:
        where.setdefault(ch, "(always shown)")
    for path in list(source_files(root)) + [pathlib.Path(p) for p in extra_texts]:
        for text in texts_of(path):
            for ch in text:
                if shown(ch):
                    where.setdefault(ch, str(path))
    return where


# ---- Fonts ------------------------------------------------------------------------------

def load_fonttools():
    try:
        from fontTools import subset, ttLib  # noqa: F401
    except ImportError:
        sys.exit("web_fonts: fontTools is missing (Debian's python3-fonttools: scripts/setup.sh --all)")
    return subset, ttLib


# Family and full names: the reserved names of the source font must not stay on a subset.
RENAMED = {1: "{name}", 3: "{name} Regular (subset)", 4: "{name} Regular", 6: "{ps}-Regular",
           16: "{name}", 17: "Regular"}
DROPPED = {7, 18, 21, 22}  # the trademark line and other names of the original family


def subset_font(src, dst, characters, name):
    subset, _ = load_fonttools()
    options = subset.Options()
    # The web build's FreeType has no hinting interpreter, and browsers draw these sizes well
    # without hints.
    options.hinting = False
    options.desubroutinize = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # a font editor's time stamps
    flavor = "woff2" if str(dst).endswith(".woff2") else None
    if flavor:
        try:
            import brotli  # noqa: F401
        except ImportError:
            sys.exit("web_fonts: brotli is missing for WOFF2 (Debian's python3-brotli: scripts/setup.sh --all)")
    options.flavor = flavor
    font = subset.load_font(str(src), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in characters])
    subsetter.subset(font)

    table = font["name"]
    ps = "".join(ch for ch in name if ch.isalnum())
    table.names = [r for r in table.names if r.nameID not in DROPPED]
    for record in table.names:
        if record.nameID in RENAMED:
            record.string = RENAMED[record.nameID].format(name=name, ps=ps)
    pathlib.Path(dst).parent.mkdir(parents=True, exist_ok=True)
    tmp = pathlib.Path(str(dst) + ".tmp")
    subset.save_font(font, str(tmp), options)
    tmp.replace(dst)


def font_characters(path):
    _, ttLib = load_fonttools()
    font = ttLib.TTFont(str(path))
    return set(chr(c) for c in font.getBestCmap())


def describe(ch):
    return f"U+{ord(ch):04X} {ch!r} {unicodedata.name(ch, '(unnamed)')}"


def check_fonts(fonts, where):
    missing_any = False
    for path in fonts:
        have = font_characters(path)
        missing = sorted(ch for ch in where if ch not in have)
        if missing:
            missing_any = True
            print(f"web_fonts: {path} has no glyph for {len(missing)} shown character(s):",
                  file=sys.stderr)
            for ch in missing:
                print(f"  {describe(ch)}  (from {where[ch]})", file=sys.stderr)
    if missing_any:
        print("web_fonts: the font the subset was cut from lacks these characters: write the text "
              "without them, or cut the subset from a font that has them", file=sys.stderr)
    return not missing_any


# ---- Command line -----------------------------------------------------------------------

def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=["chars", "subset", "check"])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent,
                        type=pathlib.Path, help="the source tree (default: this tool's)")
    parser.add_argument("--text", action="append", default=[],
                        help="a plain text file whose characters are shown too")
    parser.add_argument("--name", default="Romika Web", help="family name of a subset")
    parser.add_argument("paths", nargs="*")
    args = parser.parse_intermixed_args(argv)

    where = character_sources(args.root, args.text)
    if args.command == "chars":
        print("".join(sorted(where)))
        return 0
    if args.command == "subset":
        if len(args.paths) != 2:
            parser.error("subset takes IN and OUT")
        subset_font(args.paths[0], args.paths[1], where, args.name)
        return 0
    if not args.paths:
        parser.error("check takes at least one FONT")
    if not check_fonts(args.paths, where):
        return 1
    print(f"web_fonts: {len(where)} shown characters, all in " +
          ", ".join(pathlib.Path(p).name for p in args.paths), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
