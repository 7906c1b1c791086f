#!/usr/bin/env python3
"""The installable, offline part of the built web site (scripts/build-web.sh).

    web_site.py manifest TEMPLATE CSS OUT   the web app manifest: every "var(--name)" value
                                            of TEMPLATE is replaced by that custom property
                                            of CSS (its :root colours)
    web_site.py page HTML CSS OUT           the page: HTML with its link to CSS replaced by
                                            the style sheet itself, which the page's
                                            Content-Security-Policy then allows by its hash,
                                            so that the first paint waits for no download
    web_site.py worker SITE SOURCE          SITE/sw.js from SOURCE, with the build's version
                                            and the files to keep: every file of SITE but
                                            sw.js, each with its SHA-256 for the download

The version is a hash of the names and bytes of those files, so that any change to the site
is a new version and thus a new cache in the browser. Standard library only.
"""

import base64
import hashlib
import json
import pathlib
import re
import sys

WORKER = "sw.js"
# The line of web/sw.js that the build replaces.
BUILD_LINE = re.compile(r"^const BUILD = null;.*$", re.MULTILINE)


def css_properties(css):
    """The custom properties (--name: value) of a style sheet, by name."""
    return {m.group(1): m.group(2).strip()
            for m in re.finditer(r"--([A-Za-z0-9-]+)\s*:\s*([^;}]+)", css)}


def fill(value, props):
    if isinstance(value, dict):
        return {k: fill(v, props) for k, v in value.items()}
    if isinstance(value, list):
        return [fill(v, props) for v in value]
    if isinstance(value, str):
        m = re.fullmatch(r"var\(--([A-Za-z0-9-]+)\)", value)
        if m:
            if m.group(1) not in props:
                sys.exit(f"web_site: the style sheet has no --{m.group(1)}")
            return props[m.group(1)]
    return value


def write_manifest(template, css, out):
    manifest = fill(json.loads(pathlib.Path(template).read_text(encoding="utf-8")),
                    css_properties(pathlib.Path(css).read_text(encoding="utf-8")))
    pathlib.Path(out).write_text(json.dumps(manifest, ensure_ascii=False, indent=2) + "\n",
                                 encoding="utf-8")


CSP = re.compile(r'(<meta http-equiv="Content-Security-Policy" content="[^"]*?style-src \'self\')')


def write_page(html_path, css_path, out):
    html = pathlib.Path(html_path).read_text(encoding="utf-8")
    # Without its comments, which are for the sheet's readers.
    css = re.sub(r"/\*.*?\*/\n?", "", pathlib.Path(css_path).read_text(encoding="utf-8"),
                 flags=re.DOTALL)
    name = pathlib.Path(css_path).name
    link = re.compile(r'[ \t]*<!--[^>]*-->\n[ \t]*<link rel="stylesheet" href="' + re.escape(name) + '">'
                      r'|<link rel="stylesheet" href="' + re.escape(name) + '">')
    style = "  <style>\n" + css + "  </style>"
    html, count = link.subn(lambda _: style, html, count=1)
    if count != 1:
        sys.exit(f"web_site: {html_path} has no <link rel=\"stylesheet\" href=\"{name}\">")
    # The hash is of the element's text exactly as the browser reads it.
    digest = base64.b64encode(hashlib.sha256(("\n" + css + "  ").encode("utf-8")).digest()).decode()
    html, count = CSP.subn(lambda m: m.group(1) + f" 'sha256-{digest}'", html, count=1)
    if count != 1:
        sys.exit(f"web_site: {html_path} has no Content-Security-Policy with style-src 'self'")
    pathlib.Path(out).write_text(html, encoding="utf-8")


def write_worker(site, source):
    site = pathlib.Path(site)
    files = sorted(p for p in site.rglob("*") if p.is_file() and p.name != WORKER)
    version = hashlib.sha256()
    entries = []
    for path in files:
        name = path.relative_to(site).as_posix()
        data = path.read_bytes()
        version.update(name.encode() + b"\0" + hashlib.sha256(data).digest())
        digest = base64.b64encode(hashlib.sha256(data).digest()).decode()
        entries.append({"url": name, "integrity": f"sha256-{digest}"})
    build = {"version": version.hexdigest()[:16], "files": entries}
    text = pathlib.Path(source).read_text(encoding="utf-8")
    line = "const BUILD = " + json.dumps(build, indent=2) + ";"
    text, count = BUILD_LINE.subn(lambda _: line, text)
    if count != 1:
        sys.exit(f"web_site: {source} has no line 'const BUILD = null;' to fill")
    (site / WORKER).write_text(text, encoding="utf-8")
    print(build["version"])


def main(argv):
    if len(argv) == 4 and argv[0] == "manifest":
        write_manifest(*argv[1:])
    elif len(argv) == 4 and argv[0] == "page":
        write_page(*argv[1:])
    elif len(argv) == 3 and argv[0] == "worker":
        write_worker(*argv[1:])
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
