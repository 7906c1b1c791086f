#!/usr/bin/env python3
"""RESEARCH_BASIS.md as a page of its own for the web site, in large, plain type.

    research_note_html.py RESEARCH_BASIS.md RESEARCH_BASIS.html

Uses Debian's python3-markdown. The page has no script; its style sheet is inside it.
"""
import html
import sys

import markdown

PAGE = """<!doctype html>
<html lang="ko">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
  body {{ margin: 0; background: #f8f9fc; color: #30323e; word-break: keep-all;
         font-family: "Noto Sans CJK KR", "Noto Sans KR", "Malgun Gothic", "Apple SD Gothic Neo", sans-serif;
         font-size: 1.25rem; line-height: 1.7; }}
  main {{ max-width: 46rem; margin: 0 auto; padding: 1.5rem 1.25rem 3rem; }}
  h1 {{ font-size: 2rem; line-height: 1.3; }}
  h2 {{ font-size: 1.5rem; margin-top: 2.2rem; color: #3f5584; }}
  li {{ margin: 0.5rem 0; }}
  a {{ color: #3f5584; }}
</style>
</head>
<body>
<main>
{body}
</main>
</body>
</html>
"""


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as source:
        text = source.read()
    title = next((line[2:].strip() for line in text.splitlines() if line.startswith("# ")), "로미카")
    body = markdown.markdown(text, output_format="html")
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write(PAGE.format(title=html.escape(title), body=body))
    return 0


if __name__ == "__main__":
    sys.exit(main())
