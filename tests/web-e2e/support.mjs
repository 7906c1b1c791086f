// What the browser tests, the idle-CPU check and the slow-link benchmark of the web build
// share: a static server for the built site, Debian's Chromium started headless with a fresh
// profile, the waits for the game's menu and board, and the moves of a player on the board.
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

// Runs `body(page, context)` in a new browser with an empty profile (or one with
// `options.preferences` as its settings). Console errors, page errors and
// Content-Security-Policy violations of every tab the test opens are collected as
// they happen (a tab closed or reloaded keeps its share) and must stay empty.
export async function withBrowser(options, body) {
  chromiumPath ??= findChromium();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "romika-web-"));
  // The profile's settings, as a reader would have set them (the page zoom, the text size).
  if (options.preferences) {
    fs.mkdirSync(path.join(profile, "Default"));
    fs.writeFileSync(path.join(profile, "Default", "Preferences"), JSON.stringify(options.preferences));
  }
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: BROWSER_ARGS,
    viewport: options.viewport || { width: 1440, height: 900 },
    hasTouch: Boolean(options.hasTouch),
    acceptDownloads: true
  });
  const problems = [];
  const tabs = new Map(); // page -> its name in the report
  const watch = (page) => {
    const tab = `tab ${tabs.size + 1}`;
    tabs.set(page, tab);
    page.on("pageerror", (e) => problems.push(`${tab}: page error: ${e.message}`));
    page.on("console", (m) => {
      if (m.type() === "error") {
        problems.push(`${tab}: console error: ${m.text()}`);
      }
    });
  };
  try {
    context.pages().forEach(watch);
    context.on("page", watch);
    // Each violation is handed over at once, so that none is lost with its tab.
    await context.exposeBinding("__romikaPolicyViolation", ({ page }, text) => {
      problems.push(`${tabs.get(page) || "a tab"}: CSP violation: ${text}`);
    });
    await context.addInitScript(() => {
      document.addEventListener("securitypolicyviolation", (e) => {
        window.__romikaPolicyViolation(`${e.violatedDirective} ${e.blockedURI}`);
      });
    });
    for (const script of [].concat(options.initScript || [])) {
      await context.addInitScript(script);
    }
    const page = context.pages()[0] || (await context.newPage());
    await body(page, context);
    // What the open tabs reported before this point has arrived once each answers.
    for (const open of context.pages()) {
      await open.evaluate(() => 0);
    }
    assert.deepEqual(problems, [], "every tab ran without errors or policy violations");
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// An init script that keeps every state record the game hands the page, in window.__states;
// counts the game's frames in window.__frames (the game takes one page action a frame, whether
// or not there is one) and the window's resize events in window.__resizes (counted before the
// page's own handler, which lays the page out anew in the same event).
export function recordStates() {
  window.__states = [];
  window.__frames = 0;
  window.__resizes = 0;
  window.addEventListener("resize", () => {
    window.__resizes += 1;
  });
  let bridge;
  Object.defineProperty(window, "__veltoGameUi", {
    configurable: true,
    get() {
      return bridge;
    },
    set(value) {
      const setState = value && value.setState;
      if (typeof setState === "function") {
        value.setState = (text) => {
          window.__states.push(text);
          return setState.call(value, text);
        };
      }
      const consumeAction = value && value.consumeAction;
      if (typeof consumeAction === "function") {
        value.consumeAction = () => {
          window.__frames += 1;
          return consumeAction.call(value);
        };
      }
      bridge = value;
    }
  });
}

// The last state record the page was handed (with recordStates).
export async function lastRecord(page) {
  return JSON.parse(await page.evaluate(() => window.__states[window.__states.length - 1]));
}

// Waits until the game has run `n` more frames, or its loop sleeps (with recordStates):
// whatever was pressed or changed before has been taken in, and any new state record has been
// handed to the page. The loop sleeps only once its frames have seen all that woke it, and
// runs no frame while it sleeps.
export async function gameFrames(page, n = 2) {
  const start = await page.evaluate(() => window.__frames);
  assert.equal(typeof start, "number", "the game's frames are counted (recordStates)");
  await page.waitForFunction(
    ([s, k]) => window.__frames >= s + k ||
      (typeof window.Module?._romika_loop_asleep === "function" && window.Module._romika_loop_asleep() === 1),
    [start, n],
    { timeout: 10000 }
  );
}

// The page as it stays until something happens (with recordStates): its fonts loaded and the
// game's record for the current window drawn.
export async function settled(page) {
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await gameFrames(page);
}

// The window takes a new size (with recordStates): the page has laid itself out for it, the
// game has given the canvas the window's orientation, and it has run frames since, so that the
// page shows the game's record for the new window.
export async function resizeTo(page, width, height) {
  const before = await page.evaluate(() => [window.innerWidth, window.innerHeight, window.__resizes]);
  await page.setViewportSize({ width, height });
  if (before[0] !== width || before[1] !== height) {
    await page.waitForFunction(
      ([n, w, h]) => window.__resizes > n && window.innerWidth === w && window.innerHeight === h,
      [before[2], width, height],
      { timeout: 10000 }
    );
  }
  await page.waitForFunction(
    (up) => {
      const c = document.getElementById("canvas");
      return (c.height > c.width) === up;
    },
    height > width,
    { timeout: 10000 }
  );
  await gameFrames(page);
}

// ---- The game's screens ------------------------------------------------------------------

// The title screen is the page's own from the first paint; it is the game's menu once the
// game's first record has come (the page is then "running").
export function waitForMenu(page) {
  return page.waitForFunction(
    () => !document.getElementById("menu").hidden && document.documentElement.classList.contains("running"),
    null,
    { timeout: 30000 }
  );
}

export async function startGame(page) {
  await page.click("#start-button");
  await page.waitForFunction(() => !document.getElementById("hud").hidden, null, { timeout: 10000 });
  await pastPressGuard();
}

// The game takes no press for 300 ms after the board comes (the second click of a double
// click belongs to the screen before): a person's next press comes later than that, and so
// does a test's.
export async function pastPressGuard() {
  await new Promise((resolve) => setTimeout(resolve, 350));
}

// ---- The board, read and played as a person would ---------------------------------------

// The board at 1440 x 900: cell rectangles (x, y, w, h) in keypad order.
export const KEYPAD = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"];

// The session file in the game's file system.
export const CSV = "/romika/session_logs/orvel_73_romika_sessions.csv";

// What the page shows, read from its DOM.
export function view(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const rect = (n) => {
      const r = n.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    };
    return {
      menu: !$("menu").hidden,
      hud: !$("hud").hidden,
      modal: !$("modal").hidden,
      left: $("hud-left").textContent,
      center: $("hud-center").textContent,
      right: $("hud-right").textContent,
      toast: $("toast").hidden ? "" : $("toast").textContent,
      blocks: [...document.querySelectorAll("#blocks .block")].map((b) => ({ text: b.textContent, rect: rect(b) })),
      kicker: $("modal-kicker").textContent,
      title: $("modal-title").textContent,
      body: $("modal-body").textContent,
      lines: $("modal-lines").textContent,
      primary: $("modal-primary").textContent,
      secondary: $("modal-secondary").hidden ? null : $("modal-secondary").textContent,
      canvas: rect($("canvas")),
      blocking: $("layer").classList.contains("blocking")
    };
  });
}

// The number to dial, read from the prompt block before the first press.
export async function numberToDial(page) {
  const v = await view(page);
  const lines = v.blocks[0].text.split("\n");
  assert.equal(lines[0], "이 번호로 걸어 주세요");
  const digits = lines[1].replace(/ - /g, "");
  assert.match(digits, /^[0-9]+$/);
  return digits.split("");
}

// Where the page shows the text of keypad cell `label`: over the cell, on the canvas as it is
// displayed (the blocks' placement itself is checked against the game's records in
// web.test.mjs).
export async function cellCentre(page, label) {
  const index = KEYPAD.indexOf(label) + 1; // after the prompt's block
  const r = await page.locator(`#blocks .block:nth-child(${index + 1})`).boundingBox();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}

// A click at the centre of a keypad cell.
export async function clickCell(page, label) {
  const c = await cellCentre(page, label);
  await page.mouse.click(c.x, c.y);
}

// A closed dialog first gives the focus back to its opener; the page's close handler then hands
// it to the canvas, a task later.
export async function keyboardBackOnCanvas(page) {
  await page
    .waitForFunction(() => document.activeElement && document.activeElement.id === "canvas", null, { timeout: 5000 })
    .catch(() => {});
  assert.equal(await page.evaluate(() => document.activeElement.id), "canvas", "the game has the keyboard back");
}

export function waitForText(page, id, text) {
  return page.waitForFunction(
    ([i, t]) => {
      const n = document.getElementById(i);
      return !n.hidden && n.textContent === t;
    },
    [id, text],
    { timeout: 10000 }
  );
}

// Dials the current number in full; `found` is the level's count before it. Returns the new count.
export async function dialNumber(page, found, targets) {
  const digits = await numberToDial(page);
  for (const d of digits) {
    await clickCell(page, d);
    found += 1;
    await waitForText(page, "hud-right", `${found} / ${targets}`);
  }
  return found;
}

// Plays the three numbers of the current level until its dialog shows.
export async function playLevel(page, targets) {
  let found = 0;
  for (let trial = 1; trial <= 3; trial++) {
    await page.waitForFunction(
      (t) => document.getElementById("hud-left").textContent.endsWith(`문항 ${t} / 3`) &&
        document.querySelector("#blocks .block")?.textContent.startsWith("이 번호로"),
      trial,
      { timeout: 10000 }
    );
    found = await dialNumber(page, found, targets);
  }
  await page.waitForFunction(() => !document.getElementById("modal").hidden, null, { timeout: 10000 });
}

// The rows of the session file as the page's download would hand it out.
export async function sessionRows(page) {
  return parseCsv(await sessionText(page));
}

export async function sessionText(page) {
  return page.evaluate(() => window.romikaSessions.csv());
}

export function parseCsv(text) {
  const lines = text.split("\r\n").filter((l) => l !== "");
  if (lines.length === 0) {
    return [];
  }
  const header = lines[0].split(",");
  return lines.slice(1).map((l) => Object.fromEntries(l.split(",").map((v, i) => [header[i], v])));
}

// Starts a session and dials `correct` digits of the number, a wrong one before each of the
// first `wrong` of them, so that its row tells it apart. Leaves it running.
export async function dialSession(page, correct, wrong) {
  await startGame(page);
  const digits = await numberToDial(page);
  for (let i = 0; i < correct; i++) {
    if (i < wrong) {
      await clickCell(page, KEYPAD.find((k) => /[0-9]/.test(k) && k !== digits[i]));
      await waitForText(page, "toast", "차례가 다릅니다. 다시 떠올려 보세요.");
    }
    await clickCell(page, digits[i]);
    await waitForText(page, "toast", "맞았습니다.");
    await waitForText(page, "hud-right", `${i + 1} / 12`);
  }
}

// Such a session from the menu to its end with Escape, back on the menu.
export async function playSession(page, correct, wrong) {
  await dialSession(page, correct, wrong);
  await page.keyboard.press("Escape");
  await waitForMenu(page);
}
