// Idle cost of the web build in headless Chromium, against a blank page that only runs a 60 Hz
// animation-frame loop, measured in the same run. The game left on its menu, and on a board
// waiting for its first press, each for a number of seconds, may use at most 0.25 x the blank
// page's share of one core: the main thread's task time over wall time, both read from the
// DevTools Protocol (Performance.getMetrics: TaskDuration, Timestamp) at the start and the end
// of each window. The reference site (the game as it was before its loop learnt to sleep) is
// measured alike, for comparison.
//
// Then the time from a key to the frame that shows it, in both sites: arrow keys on the board,
// each from its arrival at the page (the keydown event's time stamp, read by a capture
// listener before the game's own) to the first canvas copy after it (putImageData: the frame
// that moved the focus ring). The median may be at most 1.1 x the reference's.
//
//   node idle-cpu.mjs [seconds]        (scripts/web-idle-cpu.sh finds the sites and installs)
//
// ROMIKA_WEB_SITE: the built site (default build/web); ROMIKA_WEB_REFERENCE_SITE: the
// reference site; CHROMIUM: the browser (default: on PATH). Exit status 0 when every limit
// holds, 1 when one is missed, 2 when it cannot measure.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { findChromium, serve, startGame, waitForMenu, withBrowser } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const REFERENCE = process.env.ROMIKA_WEB_REFERENCE_SITE ? path.resolve(process.env.ROMIKA_WEB_REFERENCE_SITE) : null;
const IDLE_FACTOR = 0.25; // times the blank page's share
const LATENCY_FACTOR = 1.1; // times the reference's median
const KEYS = 60; // arrow keys per site
const SETTLE_MS = 2000; // after a screen shows: fonts, first layouts, the state record

function seconds() {
  const arg = process.argv[2] ?? "10";
  const value = Number(arg);
  if (!Number.isFinite(value) || value <= 0) {
    throw new Error(`'${arg}' is not a number of seconds`);
  }
  return value;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Before the page's own scripts: the animation frames the page asks for, counted as they run
// (the game's loop lives in them), the time of every key that arrives and of every frame the
// game copies to its canvas.
function watchFrames() {
  window.__animationFrames = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((t) => {
      window.__animationFrames += 1;
      callback(t);
    });
  window.__keys = [];
  window.__copies = [];
  window.addEventListener("keydown", (e) => window.__keys.push(e.timeStamp), true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.__copies.push(performance.now());
    return put.apply(this, args);
  };
}

// The blank page's loop.
function blankLoop() {
  window.__animationFrames = 0;
  const frame = () => {
    window.__animationFrames += 1;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send("Performance.getMetrics");
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

// The game frames run so far, where the game tells (the reference site does not).
function gameFrames(page) {
  return page.evaluate(() =>
    window.Module && typeof window.Module._romika_frames === "function" ? window.Module._romika_frames() : null);
}

// One window of `secs` seconds on whatever the page shows now.
async function measure(page, cdp, secs) {
  if ((await page.evaluate(() => document.visibilityState)) !== "visible") {
    throw new Error("the page is not visible, so the browser would throttle it");
  }
  const framesBefore = await page.evaluate(() => window.__animationFrames);
  const gameBefore = await gameFrames(page);
  const a = await metrics(cdp);
  await sleep(secs * 1000);
  const b = await metrics(cdp);
  const frames = (await page.evaluate(() => window.__animationFrames)) - framesBefore;
  const gameAfter = await gameFrames(page);
  const wall = b.Timestamp - a.Timestamp;
  const share = (name) => (100 * (b[name] - a[name])) / wall;
  return {
    wall,
    cpu: share("TaskDuration"),
    script: share("ScriptDuration"),
    process: share("ProcessTime"),
    frames,
    fps: frames / wall,
    game: gameBefore === null ? null : gameAfter - gameBefore
  };
}

function median(values) {
  const v = [...values].sort((x, y) => x - y);
  if (v.length === 0) {
    return NaN;
  }
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

function percentile(values, p) {
  const v = [...values].sort((x, y) => x - y);
  return v[Math.min(v.length - 1, Math.floor((p / 100) * v.length))];
}

// Arrow keys on the board at moments spread over the display's frames; the latency of each.
async function keyLatencies(page) {
  await page.evaluate(() => {
    window.__keys = [];
    window.__copies = [];
  });
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.press(i % 2 === 0 ? "ArrowRight" : "ArrowLeft");
    await sleep(250 + Math.random() * 17);
  }
  await sleep(500);
  const { keys, copies } = await page.evaluate(() => ({ keys: window.__keys, copies: window.__copies }));
  const latencies = [];
  for (const k of keys) {
    const copy = copies.find((c) => c >= k);
    if (copy !== undefined) {
      latencies.push(copy - k);
    }
  }
  if (latencies.length < KEYS * 0.9) {
    throw new Error(`only ${latencies.length} of ${KEYS} keys were followed by a frame`);
  }
  return latencies;
}

// This build's title screen is the page's own from the first paint and the menu once the game
// runs; the reference site showed its menu only once its game ran, and has no such mark.
function menuShown(page, reference) {
  if (!reference) {
    return waitForMenu(page);
  }
  return page.waitForFunction(() => !document.getElementById("menu").hidden, null, { timeout: 30000 });
}

// A site: the menu, then a board, each left alone for `secs`; then the keys on the board.
async function measureSite(site, secs, { reference = false } = {}) {
  const server = serve(site);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const result = {};
  try {
    await withBrowser({ initScript: watchFrames }, async (page) => {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Performance.enable");
      await page.goto(url);
      await menuShown(page, reference);
      await page.bringToFront();
      await sleep(SETTLE_MS);
      result.menu = await measure(page, cdp, secs);

      await startGame(page);
      await page.waitForFunction(
        () => document.querySelector("#blocks .block")?.textContent.startsWith("이 번호로"),
        null,
        { timeout: 10000 }
      );
      await sleep(SETTLE_MS);
      result.board = await measure(page, cdp, secs);
      if (!(await page.evaluate(() => document.getElementById("hud-right").textContent.startsWith("0 /")))) {
        throw new Error("the board did not stay untouched");
      }
      // Still alive after all that time: a key moves the focus ring on the canvas.
      result.latencies = await keyLatencies(page);
    });
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
  return result;
}

async function measureBlank(secs) {
  let blank;
  await withBrowser({}, async (page) => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Performance.enable");
    await page.goto("about:blank");
    await page.evaluate(blankLoop);
    await page.bringToFront();
    await sleep(SETTLE_MS);
    blank = await measure(page, cdp, secs);
  });
  if (blank.fps < 50) {
    throw new Error(`the blank page ran only ${blank.fps.toFixed(1)} animation frames a second`);
  }
  return blank;
}

const pct = (v) => v.toFixed(2);
const ms = (v) => v.toFixed(1);

function details(name, m) {
  const game = m.game === null ? "" : `, ${m.game} game frames`;
  return `  ${name}: ${m.frames} animation frames (${m.fps.toFixed(1)}/s)${game}; script ${pct(m.script)}%, ` +
    `renderer process ${pct(m.process)}%`;
}

async function main() {
  const secs = seconds();
  for (const [name, site] of [["site", SITE], ["reference site", REFERENCE]]) {
    if (site === null) {
      throw new Error("no reference site given (ROMIKA_WEB_REFERENCE_SITE)");
    }
    for (const f of ["index.html", "app.js", "romika_web.js", "romika_web.wasm"]) {
      if (!fs.existsSync(path.join(site, f))) {
        throw new Error(`${f} missing in the ${name} ${site}`);
      }
    }
  }
  findChromium(); // says so when there is none

  const blank = await measureBlank(secs);
  const now = await measureSite(SITE, secs);
  const before = await measureSite(REFERENCE, secs, { reference: true });

  const limit = IDLE_FACTOR * blank.cpu;
  const latency = median(now.latencies);
  const latencyBefore = median(before.latencies);
  const latencyLimit = LATENCY_FACTOR * latencyBefore;
  const ok = {
    menu: now.menu.cpu <= limit,
    board: now.board.cpu <= limit,
    latency: latency <= latencyLimit
  };
  const ratio = (v) => (v / blank.cpu).toFixed(3);
  console.log(`web-idle-cpu: blank page with a 60 Hz animation-frame loop for ${secs}s: ${pct(blank.cpu)}% of one core`);
  console.log(`web-idle-cpu: menu for ${secs}s: ${pct(now.menu.cpu)}% of one core = ${ratio(now.menu.cpu)}x the blank page ` +
    `(limit ${IDLE_FACTOR}x = ${pct(limit)}%) ${ok.menu ? "ok" : "OVER"}; before: ${pct(before.menu.cpu)}% = ${ratio(before.menu.cpu)}x`);
  console.log(`web-idle-cpu: board for ${secs}s, nothing pressed: ${pct(now.board.cpu)}% = ${ratio(now.board.cpu)}x ` +
    `(limit ${IDLE_FACTOR}x) ${ok.board ? "ok" : "OVER"}; before: ${pct(before.board.cpu)}% = ${ratio(before.board.cpu)}x`);
  console.log(`web-idle-cpu: key to drawn frame, median of ${now.latencies.length}: ${ms(latency)} ms ` +
    `(90th percentile ${ms(percentile(now.latencies, 90))} ms) = ${(latency / latencyBefore).toFixed(2)}x before ` +
    `(${ms(latencyBefore)} ms, 90th ${ms(percentile(before.latencies, 90))} ms; limit ${LATENCY_FACTOR}x) ${ok.latency ? "ok" : "OVER"}`);
  console.log(details("blank page", blank));
  console.log(details("menu", now.menu));
  console.log(details("board", now.board));
  console.log(details("menu before", before.menu));
  console.log(details("board before", before.board));
  return ok.menu && ok.board && ok.latency ? 0 : 1;
}

try {
  process.exitCode = await main();
} catch (e) {
  console.error(`web-idle-cpu: cannot measure: ${e.message}`);
  process.exitCode = 2;
}
