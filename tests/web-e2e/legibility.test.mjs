// Legible at a glance, on the page as it is laid out in the browser: the feedback box covers
// no key on an upright phone and on one on its side, it stays 3 s unless the next press
// brings another, the game's own timing is as it was, and a touch game shows no focus ring.
// Screenshots: build/web-artifacts/feedback-*.png.
//
//   node --test legibility.test.mjs        (scripts/test-web.sh builds the site first)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { KEYPAD, recordStates, serve, waitForMenu, waitForText, withBrowser, pastPressGuard } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const ARTIFACTS = path.resolve(process.env.ROMIKA_WEB_ARTIFACTS || path.join(REPO, "build/web-artifacts"));

const TEXT = {
  right: "맞았습니다.",
  wrong: "차례가 다릅니다. 다시 떠올려 보세요.",
  done: "다 하셨습니다."
};
// The focus ring's colour on the canvas (COLORS::ACCENT).
const RING = [196, 123, 6];

let server;
let baseUrl;

before(async () => {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
});

after(() => new Promise((resolve) => server.close(resolve)));

async function open(page) {
  await page.goto(baseUrl);
  await waitForMenu(page);
}

async function startBoard(page, touch) {
  await (touch ? page.tap("#start-button") : page.click("#start-button"));
  await page.waitForFunction(() => !document.getElementById("hud").hidden && document.querySelectorAll("#blocks .block").length === 13);
  await pastPressGuard();
}

// The number to dial, from the prompt before the first press.
async function numberToDial(page) {
  const lines = (await page.textContent("#blocks .block:nth-child(1)")).split("\n");
  assert.equal(lines[0], "이 번호로 걸어 주세요");
  return lines[1].replace(/ - /g, "").split("");
}

async function press(page, label, touch) {
  const r = await page.locator(`#blocks .block:nth-child(${KEYPAD.indexOf(label) + 2})`).boundingBox();
  const x = r.x + r.width / 2;
  const y = r.y + r.height / 2;
  await (touch ? page.touchscreen.tap(x, y) : page.mouse.click(x, y));
}

// The keys where the game drew them, from its last record and the canvas as the page shows
// it, and the feedback box and the header as the page lays them out.
function layout(page) {
  return page.evaluate(() => {
    const box = (n) => {
      const r = n.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    const canvas = document.getElementById("canvas");
    const c = canvas.getBoundingClientRect();
    const s = c.width / canvas.width;
    const record = JSON.parse(window.__states[window.__states.length - 1]);
    const keys = record.contentBlocks.slice(1).map((b) => ({
      left: c.left + b.x * s, top: c.top + b.y * s, right: c.left + (b.x + b.w) * s, bottom: c.top + (b.y + b.h) * s
    }));
    const toast = document.getElementById("toast");
    return {
      keys,
      labels: [...document.querySelectorAll("#blocks .block")].slice(1).map(box),
      toast: toast.hidden ? null : box(toast),
      hud: box(document.getElementById("hud")),
      font: parseFloat(getComputedStyle(toast).fontSize)
    };
  });
}

function overlaps(a, b) {
  return a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
}

// How many pixels of the canvas are in the ring's colour (every second pixel each way).
function ringPixels(page) {
  return page.evaluate((ring) => {
    const canvas = document.getElementById("canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let y = 0; y < canvas.height; y += 2) {
      for (let x = 0; x < canvas.width; x += 2) {
        const i = (y * canvas.width + x) * 4;
        if (data[i] === ring[0] && data[i + 1] === ring[1] && data[i + 2] === ring[2]) {
          count += 1;
        }
      }
    }
    return count;
  }, RING);
}

// A few of the game's frames, so that the canvas shows what the last input did.
function settle(page) {
  return page.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const next = () => (++n >= 6 ? resolve() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }));
}

describe("legible at a glance", { timeout: 300000 }, () => {
  for (const [w, h] of [[390, 844], [844, 390]]) {
    test(`${w} x ${h}: the feedback box covers no key, for the right, wrong and done messages`, async () => {
      await withBrowser({ viewport: { width: w, height: h }, hasTouch: true, initScript: recordStates }, async (page) => {
        await open(page);
        await startBoard(page, true);
        const digits = await numberToDial(page);
        const steps = [
          ["right", async () => press(page, digits[0], true)],
          ["wrong", async () => press(page, "*", true)],
          ["done", async () => {
            for (const d of digits.slice(1)) {
              await press(page, d, true);
            }
          }]
        ];
        for (const [name, act] of steps) {
          await act();
          await waitForText(page, "toast", TEXT[name]);
          await page.waitForTimeout(100); // the page has placed it
          const v = await layout(page);
          assert.ok(v.toast, `${name}: the box is shown`);
          assert.equal(v.keys.length, 12);
          v.keys.forEach((key, i) => {
            assert.ok(!overlaps(v.toast, key), `${name}: the box ${JSON.stringify(v.toast)} meets key ${KEYPAD[i]} ${JSON.stringify(key)}`);
            assert.ok(!overlaps(v.toast, v.labels[i]), `${name}: the box meets the label of key ${KEYPAD[i]}`);
          });
          // In the header, at a size the window's kind allows.
          assert.ok(v.toast.top >= v.hud.top - 0.5 && v.toast.bottom <= v.hud.bottom + 0.5 &&
            v.toast.left >= v.hud.left - 0.5 && v.toast.right <= v.hud.right + 0.5,
          `${name}: the box ${JSON.stringify(v.toast)} lies in the header ${JSON.stringify(v.hud)}`);
          assert.ok(v.font >= (h > w ? 18 : 14) - 0.01, `${name}: ${v.font} px text`);
          await page.screenshot({ path: path.join(ARTIFACTS, `feedback-${w}x${h}-${name}.png`) });
        }
      });
    });
  }

  test("a message stays 3 s unless the next press brings another; the next number comes when it always did", async () => {
    const watch = () => {
      window.__toastLog = [];
      document.addEventListener("DOMContentLoaded", () => {
        const toast = document.getElementById("toast");
        new MutationObserver(() => {
          window.__toastLog.push({ t: performance.now(), shown: !toast.hidden, text: toast.textContent });
        }).observe(toast, { attributes: true, attributeFilter: ["hidden"], childList: true, characterData: true, subtree: true });
      });
      window.__recordTimes = [];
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
              window.__recordTimes.push({ t: performance.now(), record: JSON.parse(text) });
              return setState.call(value, text);
            };
          }
          bridge = value;
        }
      });
    };
    await withBrowser({ initScript: watch }, async (page) => {
      await open(page);
      await startBoard(page, false);
      const digits = await numberToDial(page);

      // A wrong key: the box shows from the press for 3 s, then goes.
      await press(page, "*", false);
      await waitForText(page, "toast", TEXT.wrong);
      await page.waitForFunction(() => document.getElementById("toast").hidden, null, { timeout: 6000 });
      const spans = await page.evaluate(() => {
        // From the record that brought the message (the page starts holding it as it takes
        // the record) to the moment the page hid it: timed where the page works, so a busy
        // page's own drawing cannot make the span look shorter than it was.
        const log = window.__toastLog;
        const brought = window.__recordTimes.find((e) => e.record.toastText !== "");
        const hidden = log.find((e) => !e.shown && e.t > brought.t);
        const cleared = window.__recordTimes.find((e) => e.t > brought.t && e.record.toastText === "");
        return { visible: hidden.t - brought.t, gameBox: cleared.t - brought.t };
      });
      assert.ok(spans.visible >= 2995 && spans.visible < 3600, `the wrong key's message was shown ${spans.visible.toFixed(0)} ms`);
      // The game's own box still lasts its 30 frames, as it always did.
      assert.ok(spans.gameBox > 300 && spans.gameBox < 1500, `the game's record dropped the text after ${spans.gameBox.toFixed(0)} ms`);

      // The next press brings its own message at once, well before the 3 s are over.
      await press(page, "#", false);
      await waitForText(page, "toast", TEXT.wrong);
      await page.waitForTimeout(1000);
      await press(page, digits[0], false);
      await waitForText(page, "toast", TEXT.right);

      // A whole number: the next one comes after the game's 30 frames, and the message stays
      // over it until its 3 s are over.
      for (const d of digits.slice(1)) {
        await press(page, d, false);
      }
      await waitForText(page, "toast", TEXT.done);
      await page.waitForFunction(() => document.getElementById("hud-left").textContent.endsWith("문항 2 / 3"), null, { timeout: 5000 });
      const advance = await page.evaluate(() => {
        const times = window.__recordTimes;
        const done = times.find((e) => e.record.toastText === "다 하셨습니다.");
        const next = times.find((e) => e.t > done.t && e.record.leftLines[1] === "문항 2 / 3");
        return { after: next.t - done.t, textThen: next.record.toastText };
      });
      assert.ok(advance.after > 300 && advance.after < 1500, `the next number came ${advance.after.toFixed(0)} ms after the last digit`);
      assert.equal(advance.textThen, "", "the game's countdown ended with the number");
      assert.equal(await page.textContent("#toast"), TEXT.done, "the message stays over the next number");
      assert.equal(await page.isVisible("#toast"), true);
      await page.screenshot({ path: path.join(ARTIFACTS, "feedback-1440x900-held-over-the-next-number.png") });
    });
  });

  test("a touch game shows no focus ring on the canvas after a tap; an arrow key brings it back", async () => {
    await withBrowser({ viewport: { width: 390, height: 844 }, hasTouch: true }, async (page) => {
      await open(page);
      await startBoard(page, true);
      await settle(page);
      assert.equal(await ringPixels(page), 0, "no ring in a game started by a tap");
      await press(page, "*", true);
      await waitForText(page, "toast", TEXT.wrong);
      await settle(page);
      assert.equal(await ringPixels(page), 0, "no ring after a tap on a key");
      await page.screenshot({ path: path.join(ARTIFACTS, "touch-no-ring.png") });
      await page.focus("#canvas");
      await page.keyboard.press("ArrowRight");
      await settle(page);
      assert.ok((await ringPixels(page)) > 200, "an arrow key brings the ring back");
      await press(page, "#", true);
      await settle(page);
      assert.equal(await ringPixels(page), 0, "and a tap hides it again");
    });
    // With a mouse the ring is there as it always was.
    await withBrowser({}, async (page) => {
      await open(page);
      await startBoard(page, false);
      await settle(page);
      assert.ok((await ringPixels(page)) > 200, "the ring in a mouse game");
      await press(page, "*", false);
      await settle(page);
      assert.ok((await ringPixels(page)) > 200, "still there after a click");
    });
  });
});
