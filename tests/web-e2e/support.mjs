// What the browser tests and the idle-CPU check of the web build share: a static server for
// the built site, Debian's Chromium started headless with a fresh profile, and the waits for
// the game's menu and board.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

// ---- A static server for the site, on a free port of this machine only -------------------

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".ttf": "font/ttf",
  ".woff2": "font/woff2",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
  ".txt": "text/plain; charset=utf-8"
};

// Already compressed: a server would send these as they are.
const STORED = new Set([".woff2", ".png"]);

// Serves the files under `root`. With `gzip`, a response is compressed (gzip -9) when the
// request accepts it, as a real server would send it; every file is compressed once before
// the server starts, so that no request waits for it. `requests`, when given, collects the
// path of every request.
export function serve(root, { gzip = false, requests = null } = {}) {
  const packed = new Map();
  if (gzip) {
    for (const name of fs.readdirSync(root, { recursive: true })) {
      const file = path.join(root, name);
      if (fs.statSync(file).isFile() && !STORED.has(path.extname(file))) {
        packed.set(file, zlib.gzipSync(fs.readFileSync(file), { level: 9 }));
      }
    }
  }
  return http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    requests?.push(name);
    if (name === "/") {
      name = "/index.html";
    }
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      const headers = {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-store"
      };
      let body = data;
      if (gzip && !STORED.has(path.extname(file))) {
        headers.Vary = "Accept-Encoding";
        if (packed.has(file) && /\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
          body = packed.get(file);
          headers["Content-Encoding"] = "gzip";
        }
      }
      headers["Content-Length"] = body.length;
      res.writeHead(200, headers);
      res.end(body);
    });
  });
}

// ---- Chromium ----------------------------------------------------------------------------

export function findChromium() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("which", [name], { encoding: "utf8" }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error("no chromium on PATH (install Debian's chromium package)");
}

export const BROWSER_ARGS = [
  "--headless",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])
];

// Looked up at the first browser, so that a caller can report a missing one in its own way.
let chromiumPath;

// Runs `body(page, context)` in a new browser with an empty profile. Console errors, page
// errors and Content-Security-Policy violations are collected and must stay empty.
export async function withBrowser(options, body) {
  chromiumPath ??= findChromium();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "romika-web-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: BROWSER_ARGS,
    viewport: options.viewport || { width: 1440, height: 900 },
    hasTouch: Boolean(options.hasTouch),
    acceptDownloads: true
  });
  const problems = [];
  try {
    await context.addInitScript(() => {
      window.__cspViolations = [];
      document.addEventListener("securitypolicyviolation", (e) => {
        window.__cspViolations.push(`${e.violatedDirective} ${e.blockedURI}`);
      });
    });
    if (options.initScript) {
      await context.addInitScript(options.initScript);
    }
    const page = context.pages()[0] || (await context.newPage());
    page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
    page.on("console", (m) => {
      if (m.type() === "error") {
        problems.push(`console error: ${m.text()}`);
      }
    });
    await body(page, context);
    const violations = await page.evaluate(() => window.__cspViolations || []).catch(() => []);
    problems.push(...violations.map((v) => `CSP violation: ${v}`));
    assert.deepEqual(problems, [], "the page ran without errors or policy violations");
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// ---- The game's screens ------------------------------------------------------------------

export function waitForMenu(page) {
  return page.waitForFunction(() => !document.getElementById("menu").hidden, null, { timeout: 30000 });
}

export async function startGame(page) {
  await page.click("#start-button");
  await page.waitForFunction(() => !document.getElementById("hud").hidden, null, { timeout: 10000 });
}
