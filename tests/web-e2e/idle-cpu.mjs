// Idle cost of the web build in headless Chromium: the page left on the menu may use at most
// 5% of one core, and a board waiting for its first press (game started, number shown) at
// most twice the menu's figure. The share is the main thread's task time over wall time,
// both read from the DevTools Protocol (Performance.getMetrics: TaskDuration, Timestamp)
// at the start and the end of each window.
//
//   node idle-cpu.mjs [seconds]        (scripts/web-idle-cpu.sh finds the site and installs)
//
// ROMIKA_WEB_SITE: the built site (default build/web); CHROMIUM: the browser (default: on
// PATH). Exit status 0 when both limits hold, 1 when one is missed, 2 when it cannot measure.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { findChromium, serve, startGame, waitForMenu, withBrowser } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const MENU_LIMIT = 5; // per cent of one core
const BOARD_FACTOR = 2; // times the menu's figure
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

// The animation frames the page asked for, counted as the browser runs them: the game's loop
// lives in them, so a window without any measured a stopped game, not an idle one.
function countFrames() {
  window.__idleFrames = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((t) => {
      window.__idleFrames += 1;
      callback(t);
    });
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send("Performance.getMetrics");
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

// One window of `secs` seconds on whatever the page shows now.
async function measure(page, cdp, secs) {
  if ((await page.evaluate(() => document.visibilityState)) !== "visible") {
    throw new Error("the page is not visible, so the browser would throttle it");
  }
  const framesBefore = await page.evaluate(() => window.__idleFrames);
  const a = await metrics(cdp);
  await sleep(secs * 1000);
  const b = await metrics(cdp);
  const frames = (await page.evaluate(() => window.__idleFrames)) - framesBefore;
  const wall = b.Timestamp - a.Timestamp;
  const share = (name) => (100 * (b[name] - a[name])) / wall;
  return {
    wall,
    cpu: share("TaskDuration"),
    script: share("ScriptDuration"),
    style: share("RecalcStyleDuration"),
    layout: share("LayoutDuration"),
    process: share("ProcessTime"),
    styles: b.RecalcStyleCount - a.RecalcStyleCount,
    layouts: b.LayoutCount - a.LayoutCount,
    frames,
    fps: frames / wall
  };
}

const pct = (v) => v.toFixed(2);

function details(name, m) {
  return `  ${name}: ${m.frames} animation frames (${m.fps.toFixed(1)}/s); script ${pct(m.script)}%, ` +
    `style ${pct(m.style)}% (${m.styles} recalcs), layout ${pct(m.layout)}% (${m.layouts} layouts); ` +
    `renderer process ${pct(m.process)}%`;
}

async function main() {
  const secs = seconds();
  for (const f of ["index.html", "app.js", "records.css", "romika_web.js", "romika_web.wasm"]) {
    if (!fs.existsSync(path.join(SITE, f))) {
      throw new Error(`${f} missing in ${SITE}: build the site first (make web)`);
    }
  }
  findChromium(); // says so when there is none

  const server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  let menu;
  let board;
  try {
    await withBrowser({ initScript: countFrames }, async (page) => {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Performance.enable");
      await page.goto(url);
      await waitForMenu(page);
      await page.bringToFront();
      await sleep(SETTLE_MS);
      menu = await measure(page, cdp, secs);

      await startGame(page);
      await page.waitForFunction(
        () => document.querySelector("#blocks .block")?.textContent.startsWith("이 번호로"),
        null,
        { timeout: 10000 }
      );
      await sleep(SETTLE_MS);
      board = await measure(page, cdp, secs);
      if (!(await page.evaluate(() => document.getElementById("hud-right").textContent.startsWith("0 /")))) {
        throw new Error("the board did not stay untouched");
      }
    });
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
  for (const [name, m] of [["menu", menu], ["board", board]]) {
    if (m.frames === 0) {
      throw new Error(`no animation frame ran on the ${name}: the game's loop is not running`);
    }
  }

  const boardLimit = BOARD_FACTOR * menu.cpu;
  const menuOk = menu.cpu <= MENU_LIMIT;
  const boardOk = board.cpu <= boardLimit;
  console.log(`web-idle-cpu: menu for ${secs}s in headless Chromium: ${pct(menu.cpu)}% of one core ` +
    `(limit ${MENU_LIMIT}%) ${menuOk ? "ok" : "OVER"}`);
  console.log(`web-idle-cpu: board for ${secs}s, nothing pressed: ${pct(board.cpu)}% of one core ` +
    `(limit ${BOARD_FACTOR} x menu = ${pct(boardLimit)}%) ${boardOk ? "ok" : "OVER"}`);
  console.log(details("menu", menu));
  console.log(details("board", board));
  return menuOk && boardOk ? 0 : 1;
}

try {
  process.exitCode = await main();
} catch (e) {
  console.error(`web-idle-cpu: cannot measure: ${e.message}`);
  process.exitCode = 2;
}
