// The game's loop in headless Chromium: it asks for no animation frame while nothing changes,
// and everything that may change something brings the next frame at once: a key, a tap, a
// click, the page's buttons, a resize, a turn of the window, the tab shown again. Meanwhile
// its countdowns still count 30 frames at 60 a second, and a game played with pauses gives
// the page the same records and the file the same rows as one played without.
//
//   node --test idle.test.mjs        (scripts/test-web.sh builds the site first)
//
// ROMIKA_WEB_SITE: the built site (default build/web); CHROMIUM: the browser (default: on PATH).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  KEYPAD, cellCentre, clickCell, numberToDial, pastPressGuard, serve, sessionRows, startGame, waitForMenu, waitForText, withBrowser
} from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));

const TEXT = {
  correct: "맞았습니다.",
  wrong: "차례가 다릅니다. 다시 떠올려 보세요.",
  done: "다 하셨습니다."
};

let server;
let baseUrl;

before(async () => {
  for (const f of ["index.html", "app.js", "romika_web.js", "romika_web.wasm"]) {
    assert.ok(fs.existsSync(path.join(SITE, f)), `${f} missing in ${SITE}: build the site first`);
  }
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
});

after(() => new Promise((resolve) => server.close(resolve)));

// Before the page's scripts: the animation frames the page asks for, counted as they run, and
// every state record the game hands the page with the game frame and the time it came at.
function watchLoop() {
  window.__animationFrames = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((t) => {
      window.__animationFrames += 1;
      callback(t);
    });
  window.__records = [];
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
          window.__records.push({ text, frame: window.Module._romika_frames(), at: performance.now() });
          return setState.call(value, text);
        };
      }
      bridge = value;
    }
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function counts(page) {
  return page.evaluate(() => ({ raf: window.__animationFrames, game: window.Module._romika_frames() }));
}

// Waits until the loop has asked for no animation frame, and run no game frame, for 400 ms.
async function untilAsleep(page, what) {
  let last = await counts(page);
  for (let i = 0; i < 25; i++) {
    await sleep(400);
    const now = await counts(page);
    if (now.raf === last.raf && now.game === last.game) {
      return now;
    }
    last = now;
  }
  throw new Error(`${what}: the loop never went to sleep`);
}

// Asleep, then `act`: the next game frame comes (within a few refreshes; the test allows for a
// busy machine), and the loop goes back to sleep.
async function wakes(page, what, act) {
  const asleep = await untilAsleep(page, `before ${what}`);
  await act();
  await page
    .waitForFunction((n) => window.Module._romika_frames() > n, asleep.game, { timeout: 2000 })
    .catch(() => assert.fail(`${what} brought no frame`));
  await untilAsleep(page, `after ${what}`);
}

async function openGame(page) {
  await page.goto(baseUrl);
  await waitForMenu(page);
  await page.waitForFunction(() => typeof window.Module._romika_frames === "function");
}

// The numbers are drawn afresh each game: the digits of the prompt (the first block of a
// board) are masked.
function maskNumber(text) {
  const record = JSON.parse(text);
  const prompt = record.contentBlocks && record.contentBlocks[0];
  if (prompt && typeof prompt.text === "string") {
    prompt.text = prompt.text.replace(/[0-9]/g, "N");
  }
  return JSON.stringify(record);
}

describe("the loop asleep", { timeout: 180000 }, () => {
  test("asks for no animation frame on a still screen, and each way back brings the next frame", async () => {
    await withBrowser({ hasTouch: true, initScript: watchLoop }, async (page) => {
      await openGame(page);
      const still = await untilAsleep(page, "the menu");
      await sleep(1000);
      assert.deepEqual(await counts(page), still, "a second on the menu: not one animation frame");

      await wakes(page, "a key", () => page.keyboard.press("i"));
      assert.equal(await page.isVisible("#modal"), true, "I opened the guide");
      await wakes(page, "the dialog's button", () => page.click("#modal-primary"));
      await waitForMenu(page);
      await wakes(page, "the start button", () => page.click("#start-button"));
      assert.equal(await page.isVisible("#hud"), true);

      const digits = await numberToDial(page);
      await wakes(page, "a tap", async () => {
        const c = await cellCentre(page, KEYPAD.find((k) => k !== digits[0]));
        await page.touchscreen.tap(c.x, c.y);
      });
      assert.equal(await page.textContent("#hud-right"), "0 / 12");
      // The box's countdown ran to its end and took the box off the record before the loop
      // slept; the page holds the message on for its 3 s and takes it away by itself, while the
      // game sleeps on.
      const lastRecord = await page.evaluate(() => JSON.parse(window.__records[window.__records.length - 1].text));
      assert.equal(lastRecord.toastText, "");
      const held = await counts(page);
      // Polled by a timer: Playwright's default polling would ask for animation frames itself.
      await page.waitForFunction(() => document.getElementById("toast").hidden, null, { timeout: 6000, polling: 100 });
      assert.deepEqual(await counts(page), held, "the page let the message go without waking the game");
      await wakes(page, "a click", () => clickCell(page, digits[0]));
      assert.equal(await page.textContent("#hud-right"), "1 / 12");
      await wakes(page, "an arrow key (the canvas's focus ring alone)", () => page.keyboard.press("ArrowRight"));

      await wakes(page, "a resize", () => page.setViewportSize({ width: 1200, height: 800 }));
      await wakes(page, "a turn upright", () => page.setViewportSize({ width: 600, height: 900 }));
      assert.ok(await page.evaluate(() => document.getElementById("canvas").height > document.getElementById("canvas").width),
        "the game took the upright screen");
      await wakes(page, "a turn back", () => page.setViewportSize({ width: 1440, height: 900 }));
      assert.equal(await page.evaluate(() => document.getElementById("canvas").width), 1440);

      // Headless Chromium keeps every page visible: the page is told as a browser tells it.
      await wakes(page, "the tab shown again", () => page.evaluate(() => {
        const state = (v) => {
          Object.defineProperty(document, "visibilityState", { configurable: true, get: () => v });
          Object.defineProperty(document, "hidden", { configurable: true, get: () => v === "hidden" });
          document.dispatchEvent(new Event("visibilitychange"));
        };
        state("hidden");
        state("visible");
      }));
      assert.equal(await page.textContent("#hud-right"), "1 / 12", "nothing but frames came of it");
    });
  });

  test("the feedback after a whole number counts down its 30 frames, half a second, and a press during it does nothing", async () => {
    await withBrowser({ initScript: watchLoop }, async (page) => {
      await openGame(page);
      await startGame(page);
      const digits = await numberToDial(page);
      for (const d of digits.slice(0, -1)) {
        await clickCell(page, d);
        await waitForText(page, "toast", TEXT.correct);
      }
      const from = await page.evaluate(() => window.__records.length);
      await clickCell(page, digits[digits.length - 1]);
      await waitForText(page, "toast", TEXT.done);
      await clickCell(page, digits[0]); // during the feedback: ignored
      await page.waitForFunction(() => document.getElementById("hud-left").textContent.endsWith("문항 2 / 3"), null, { timeout: 5000 });
      const records = (await page.evaluate((n) => window.__records.slice(n), from))
        .map((r) => ({ ...r, record: JSON.parse(r.text) }));
      const done = records.find((r) => r.record.toastText === TEXT.done);
      const next = records.find((r) => r.record.contentBlocks[0]?.text.startsWith("이 번호로"));
      assert.ok(done && next, "the feedback and the next number were handed over");
      // The press's frame N shows the box, frames N to N+28; N+29 brings the next number.
      assert.equal(next.frame - done.frame, 29, "29 game frames from the press to the next number");
      const ms = next.at - done.at;
      assert.ok(ms >= 29 * (1000 / 60) * 0.9, `the feedback stood ${ms.toFixed(0)} ms, faster than 60 frames a second`);
      assert.ok(ms <= 1200, `the feedback stood ${ms.toFixed(0)} ms`);
      assert.equal(records.filter((r) => r.record.toastText === TEXT.done).length, 1, "the press changed nothing");
      assert.equal(await page.textContent("#hud-right"), "4 / 12");
    });
  });

  test("a game played with pauses gives the page the same records and the file the same rows", async () => {
    // The first number of a game, a wrong key before it, and back to the menu: each press as
    // soon as the last one's box has gone, or a second later, the loop asleep in between.
    const play = async (pause) => {
      let played;
      await withBrowser({ initScript: watchLoop }, async (page) => {
        await openGame(page);
        const settle = async () => {
          await page.waitForFunction(() => document.getElementById("toast").hidden, null, { timeout: 5000, polling: 100 });
          if (pause) {
            await untilAsleep(page, "a pause");
            await sleep(pause);
          }
        };
        await page.click("#start-button");
        await page.waitForFunction(() => !document.getElementById("hud").hidden);
        await pastPressGuard();
        const digits = await numberToDial(page);
        await settle();
        await clickCell(page, KEYPAD.find((k) => k !== digits[0]));
        await waitForText(page, "toast", TEXT.wrong);
        for (const [i, d] of digits.entries()) {
          await settle();
          await clickCell(page, d);
          await waitForText(page, "hud-right", `${i + 1} / 12`);
        }
        await page.waitForFunction(() => document.getElementById("hud-left").textContent.endsWith("문항 2 / 3"), null, { timeout: 5000 });
        await settle();
        await page.keyboard.press("Escape");
        await waitForMenu(page);
        const rows = await sessionRows(page);
        const records = await page.evaluate(() => window.__records.map((r) => r.text));
        played = { records: records.map(maskNumber), rows };
      });
      return played;
    };
    const brisk = await play(0);
    const paused = await play(1000);
    assert.deepEqual(paused.records, brisk.records);
    const untimed = (r) => ({ ...r, started_at: "", ended_at: "", duration_seconds: "" });
    assert.deepEqual(paused.rows.map(untimed), brisk.rows.map(untimed));
    assert.equal(paused.rows.length, 1);
    assert.deepEqual([paused.rows[0].status, paused.rows[0].correct_actions, paused.rows[0].wrong_actions], ["stopped", "4", "1"]);
    assert.ok(Number(paused.rows[0].duration_seconds) >= Number(brisk.rows[0].duration_seconds) + 4, "the pauses took their time");
  });
});
