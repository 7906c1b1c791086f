// The web game on phones, tablets and desktops: sizes a finger and older eyes can use at each
// window size, turning the device in the middle of a number, the page's own guide, the live
// region, the reader's own text size and the page's contrast.
//
//   node --test devices.test.mjs        (scripts/test-web.sh builds the site first)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  keyboardBackOnCanvas, recordStates, serve, sessionRows, settled, waitForMenu, withBrowser, pastPressGuard
} from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const ARTIFACTS = path.resolve(process.env.ROMIKA_WEB_ARTIFACTS || path.join(REPO, "build/web-artifacts"));
const KEYPAD = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"];

// What each window must give, in CSS pixels: the keypad cells, the key labels, the header's,
// feedback box's and dialogs' texts, and the buttons' height. `today` is the scale at which the
// page showed the 1440 x 900 canvas before it turned with the window: as large or larger.
const SIZES = [
  { name: "phone-upright-360x740", w: 360, h: 740, cell: 100, label: 24, text: 18, button: 48 },
  { name: "phone-upright-390x844", w: 390, h: 844, cell: 100, label: 24, text: 18, button: 48 },
  { name: "tablet-upright-768x1024", w: 768, h: 1024, cell: 180, label: 32, text: 22, button: 56 },
  // On its side: the keys beside the number, over the whole height.
  { name: "phone-on-its-side-844x390", w: 844, h: 390, low: true, cell: 72, label: 24, text: 16, button: 44 },
  { name: "phone-on-its-side-658x320", w: 658, h: 320, low: true, cell: 60, label: 24, text: 16, button: 44 },
  { name: "laptop-1024x768", w: 1024, h: 768, today: true },
  { name: "desktop-1440x900", w: 1440, h: 900, today: true }
];

let server;
let baseUrl;

before(async () => {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
});

after(() => new Promise((resolve) => server.close(resolve)));

async function shot(page, name) {
  await page.screenshot({ path: path.join(ARTIFACTS, `${name}.png`) });
}

async function open(page) {
  await page.goto(baseUrl);
  await waitForMenu(page);
}

// Boxes and font sizes as the page lays them out.
function measure(page, selector) {
  return page.evaluate((sel) =>
    [...document.querySelectorAll(sel)].filter((n) => n.offsetParent !== null || n.getClientRects().length).map((n) => {
      const r = n.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
        font: parseFloat(getComputedStyle(n).fontSize), text: n.textContent };
    }), selector);
}

// Every element with text or a button that is shown lies inside the window, and the page does
// not scroll. What lies in a box that scrolls of its own (the guide's text) counts by its box.
async function assertInsideWindow(page, where) {
  const outside = await page.evaluate(() => {
    const w = window.innerWidth;
    const h = window.innerHeight;
    const bad = [];
    for (const n of document.querySelectorAll("body *")) {
      if (n.closest("[hidden]") || n.id === "announcer" || n.closest("#announcer")) {
        continue;
      }
      const scroller = n.parentElement && n.parentElement.closest("#guide-text, #menu, #modal-card");
      if (scroller) {
        continue;
      }
      const r = n.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || getComputedStyle(n).visibility === "hidden") {
        continue;
      }
      if (r.left < -0.5 || r.top < -0.5 || r.right > w + 0.5 || r.bottom > h + 0.5) {
        bad.push(`${n.tagName}#${n.id}.${n.className} ${Math.round(r.left)},${Math.round(r.top)},${Math.round(r.right)},${Math.round(r.bottom)}`);
      }
    }
    const se = document.scrollingElement;
    if (se.scrollWidth > w || se.scrollHeight > h) {
      bad.push(`the page scrolls: ${se.scrollWidth}x${se.scrollHeight}`);
    }
    return bad;
  });
  assert.deepEqual(outside, [], `${where}: nothing outside the window`);
}

// The number to dial, from the prompt before the first press.
async function numberToDial(page) {
  const prompt = await page.textContent("#blocks .block:nth-child(1)");
  const lines = prompt.split("\n");
  assert.equal(lines[0], "이 번호로 걸어 주세요");
  return lines[1].replace(/ - /g, "").split("");
}

async function cellCentre(page, label) {
  const r = await page.locator(`#blocks .block:nth-child(${KEYPAD.indexOf(label) + 2})`).boundingBox();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}

async function tapCell(page, label) {
  const c = await cellCentre(page, label);
  await page.touchscreen.tap(c.x, c.y);
}

function waitForRight(page, text) {
  return page.waitForFunction((t) => document.getElementById("hud-right").textContent === t, text, { timeout: 10000 });
}

// Turns the device: the window takes the new size and the game its new screen.
async function turn(page, w, h) {
  await page.setViewportSize({ width: w, height: h });
  await page.waitForFunction(
    (up) => {
      const c = document.getElementById("canvas");
      const rect = c.getBoundingClientRect();
      const block = document.querySelector("#blocks .block:nth-child(2)");
      const record = JSON.parse(window.__states[window.__states.length - 1]);
      const cell = record.contentBlocks[1];
      if ((c.height > c.width) !== up || !block || !cell) {
        return false;
      }
      const s = rect.width / c.width;
      return Math.abs(block.getBoundingClientRect().left - (rect.left + cell.x * s)) < 1;
    },
    h > w,
    { timeout: 10000 }
  );
}

describe("the web game on every screen", { timeout: 300000 }, () => {
  for (const size of SIZES) {
    test(`${size.name}: keys, texts and buttons are large enough and nothing leaves the window`, async () => {
      await withBrowser({ viewport: { width: size.w, height: size.h }, hasTouch: true, initScript: recordStates }, async (page) => {
        await open(page);
        await settled(page);
        const upright = size.h > size.w;
        // "as today": the 1440 x 900 canvas scaled by the window's width, at most 1.6 times its height.
        const today = Math.min(size.w, size.h * 1.6) / 1440;
        const want = size.today
          ? { cell: 130 * today, label: 49 * today, text: 28 * today, button: 92 * today }
          : size;
        await assertInsideWindow(page, `${size.name} menu`);
        // The smallest of each, kept for the README's table (build/web-artifacts/sizes-*.json).
        const measured = { cell: Infinity, label: Infinity, text: Infinity, button: Infinity, board: null };
        const note = (k, v) => {
          measured[k] = Math.min(measured[k], v);
        };
        for (const b of await measure(page, "#menu button")) {
          note("button", b.height);
          assert.ok(b.height >= want.button - 0.5, `menu button ${b.text}: ${b.height} px tall`);
          assert.ok(b.font >= want.text - 0.01, `menu button ${b.text}: ${b.font} px text`);
        }
        for (const t of await measure(page, "#menu-subtitle, #menu-hint")) {
          assert.ok(t.font >= want.text - 0.01, `${t.text}: ${t.font} px`);
        }
        await shot(page, `device-${size.name}-menu`);

        await page.tap("#start-button");
        await page.waitForFunction(() => !document.getElementById("hud").hidden);
        await pastPressGuard();
        await settled(page);
        const canvas = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
        assert.equal(canvas[1] > canvas[0], upright, "the game's screen has the window's orientation");
        if (size.low) {
          assert.equal(canvas[1], 540, "a low window gets the low screen");
        } else if (!upright) {
          assert.deepEqual(canvas, [1440, 900]);
        }
        const blocks = await measure(page, "#blocks .block");
        assert.equal(blocks.length, 13);
        for (const cell of blocks.slice(1)) {
          note("cell", Math.min(cell.width, cell.height));
          note("label", cell.font);
          // On a low screen the keys may be narrower than tall: the height is what it gives.
          assert.ok((size.low || cell.width >= want.cell - 0.5) && cell.height >= want.cell - 0.5,
            `cell ${cell.text}: ${cell.width.toFixed(1)} x ${cell.height.toFixed(1)}`);
          assert.ok(cell.font >= want.label - 0.01, `label ${cell.text}: ${cell.font} px`);
        }
        for (const t of await measure(page, "#hud-left, #hud-center, #hud-right")) {
          note("text", t.font);
          assert.ok(t.font >= want.text - 0.01, `header ${t.text}: ${t.font} px`);
        }
        measured.board = (blocks[12].bottom - blocks[0].top) / size.h;
        if (upright) {
          const board = blocks[12].bottom - blocks[0].top;
          assert.ok(board >= 0.8 * size.h, `the board takes ${(board / size.h * 100).toFixed(1)} % of the height`);
        }
        await assertInsideWindow(page, `${size.name} board`);
        await shot(page, `device-${size.name}-board`);

        await tapCell(page, "*"); // always wrong
        await page.waitForFunction(() => !document.getElementById("toast").hidden);
        const [box] = await measure(page, "#toast");
        note("text", box.font);
        assert.ok(box.font >= want.text - 0.01, `feedback box text: ${box.font} px`);
        await assertInsideWindow(page, `${size.name} feedback`);
        await shot(page, `device-${size.name}-feedback`);

        // The game's own guide dialog, then the page's.
        await page.keyboard.press("Escape");
        await waitForMenu(page);
        await page.focus("#canvas");
        await page.keyboard.press("i");
        await page.waitForFunction(() => !document.getElementById("modal").hidden);
        for (const t of await measure(page, "#modal-kicker, #modal-title, #modal-body")) {
          note("text", t.font);
          assert.ok(t.font >= want.text - 0.01, `dialog ${t.text}: ${t.font} px`);
        }
        for (const b of await measure(page, "#modal button")) {
          note("button", b.height);
          assert.ok(b.height >= want.button - 0.5, `dialog button ${b.text}: ${b.height} px tall`);
        }
        await assertInsideWindow(page, `${size.name} dialog`);
        await shot(page, `device-${size.name}-dialog`);
        await page.tap("#modal-primary");
        await waitForMenu(page);
        await page.tap("#guide-button");
        await page.waitForFunction(() => document.getElementById("guide-dialog").open);
        // The page's own guide is new: on the larger screens it has the phones' sizes at least.
        const guide = size.today ? { text: 18, button: 48 } : want;
        for (const t of await measure(page, "#guide-text p, #guide-more")) {
          if (t.text !== "") {
            assert.ok(t.font >= guide.text - 0.01, `guide ${t.text}: ${t.font} px`);
          }
        }
        const [close] = await measure(page, "#guide-close");
        assert.ok(close.height >= guide.button - 0.5, `guide close button: ${close.height} px tall`);
        await assertInsideWindow(page, `${size.name} guide`);
        await shot(page, `device-${size.name}-guide`);
        fs.writeFileSync(path.join(ARTIFACTS, `sizes-${size.name}.json`), JSON.stringify(measured));
      });
    });
  }

  test("a game by touch on an upright phone goes on through turns to its side and back", async () => {
    await withBrowser({ viewport: { width: 390, height: 844 }, hasTouch: true, initScript: recordStates }, async (page) => {
      await open(page);
      await page.tap("#start-button");
      await page.waitForFunction(() => !document.getElementById("hud").hidden && document.getElementById("canvas").height > 1000);
      await pastPressGuard();
      let found = 0;
      await tapCell(page, "#"); // one wrong press
      await page.waitForFunction(() => document.getElementById("toast").textContent.startsWith("차례가"));
      for (let trial = 0; trial < 3; trial++) {
        const digits = await numberToDial(page);
        for (let i = 0; i < digits.length; i++) {
          if (trial === 1 && i === 2) {
            await turn(page, 844, 390); // in the middle of a number
            await shot(page, "device-turned-on-its-side");
            assert.equal(await page.textContent("#hud-right"), `${found} / 12`, "the digits dialled before the turn count");
          }
          if (trial === 1 && i === 3) {
            await turn(page, 390, 844);
          }
          await tapCell(page, digits[i]);
          found += 1;
          await waitForRight(page, `${found} / 12`);
        }
        if (trial < 2) {
          await page.waitForFunction((t) => document.getElementById("hud-left").textContent.endsWith(`문항 ${t} / 3`), trial + 2, { timeout: 5000 });
        }
      }
      await page.waitForFunction(() => !document.getElementById("modal").hidden, null, { timeout: 10000 });
      await page.tap("#modal-secondary"); // 메인으로
      await waitForMenu(page);
      const rows = await sessionRows(page);
      assert.equal(rows.length, 1);
      assert.deepEqual([rows[0].status, rows[0].levels_cleared, rows[0].correct_actions, rows[0].wrong_actions],
        ["stopped", "1", "12", "1"]);
    });
  });

  test("at 1440 x 900 the page is handed the very records of the wide game", async () => {
    await withBrowser({ initScript: recordStates }, async (page) => {
      await open(page);
      const menuRecord = fs.readFileSync(path.join(HERE, "fixtures/menu-record.json"), "utf8").trim();
      assert.equal(await page.evaluate(() => window.__states[window.__states.length - 1]), menuRecord);
      await page.click("#start-button");
      await page.waitForFunction(() => !document.getElementById("hud").hidden);
      await pastPressGuard();
      const board = await page.evaluate(() => window.__states[window.__states.length - 1]);
      // The number is drawn afresh each game: it is the one part of the record that differs.
      const masked = board.replace(/\\n[0-9]{4}"/, '\\nNNNN"');
      assert.equal(masked, fs.readFileSync(path.join(HERE, "fixtures/board-record.json"), "utf8").trim());
    });
  });

  test("the page's guide opens and closes by touch and by the keyboard, and gives the keyboard back", async () => {
    await withBrowser({ viewport: { width: 390, height: 844 }, hasTouch: true }, async (page) => {
      await open(page);
      await page.tap("#guide-button");
      await page.waitForFunction(() => document.getElementById("guide-dialog").open);
      const lines = await page.$$eval("#guide-text p", (ps) => ps.map((p) => p.textContent));
      assert.equal(lines.length, 17);
      assert.equal(lines[0], "로미카 안내");
      assert.equal(lines[16], "자세한 참고 연구는 함께 들어 있는 RESEARCH_BASIS.md 에 적어 두었습니다.");
      assert.equal(await page.evaluate(() => document.getElementById("guide-dialog").contains(document.activeElement)), true,
        "the keyboard is in the dialog");
      const link = await page.getAttribute("#guide-research", "href");
      const note = await page.request.get(new URL(link, baseUrl).href);
      assert.equal(note.status(), 200, "the research note is on the site");
      assert.match(await note.text(), /참고 문헌/);
      // It scrolls by touch when it is taller than the window.
      await page.tap("#guide-close");
      await page.waitForFunction(() => !document.getElementById("guide-dialog").open);
      await keyboardBackOnCanvas(page);

      // The keyboard: Tab reaches the button, Enter opens, Escape closes.
      await page.focus("#canvas");
      let reached = false;
      for (let i = 0; i < 6 && !reached; i++) {
        await page.keyboard.press("Tab");
        reached = await page.evaluate(() => document.activeElement.id === "guide-button");
      }
      assert.ok(reached, "Tab reaches the guide button");
      const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      assert.notEqual(outline, "none", "the focused button shows it");
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.getElementById("guide-dialog").open);
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.getElementById("guide-dialog").open);
      await keyboardBackOnCanvas(page);
      // The I key still opens the game's own guide.
      await page.keyboard.press("i");
      await page.waitForFunction(() => document.getElementById("modal-kicker").textContent === "GUIDE");
    });
  });

  test("every feedback text reaches the polite live region", async () => {
    const watch = () => {
      window.__announced = [];
      document.addEventListener("DOMContentLoaded", () => {
        const node = document.getElementById("announcer");
        new MutationObserver(() => window.__announced.push(node.textContent.trim())).observe(node, { childList: true, characterData: true, subtree: true });
      });
    };
    await withBrowser({ initScript: watch }, async (page) => {
      await open(page);
      assert.equal(await page.getAttribute("#announcer", "aria-live"), "polite");
      await page.click("#start-button");
      await page.waitForFunction(() => !document.getElementById("hud").hidden);
      await pastPressGuard();
      const digits = await numberToDial(page);
      const click = async (label) => {
        const c = await cellCentre(page, label);
        await page.mouse.click(c.x, c.y);
      };
      // Each press is read out before the next: its text is the next one heard.
      const heardAfter = async (label, count) => {
        await click(label);
        await page.waitForFunction((n) => window.__announced.length >= n, count, { timeout: 5000 });
      };
      await heardAfter(digits[0], 1);
      await heardAfter("*", 2);
      // The same text again, after the box has gone: read out again.
      await page.waitForFunction(() => document.getElementById("toast").hidden, null, { timeout: 5000 });
      await heardAfter("#", 3);
      for (let i = 1; i < digits.length; i++) {
        await heardAfter(digits[i], 3 + i);
      }
      const heard = await page.evaluate(() => window.__announced);
      const right = "맞았습니다.";
      const wrong = "차례가 다릅니다. 다시 떠올려 보세요.";
      assert.deepEqual(heard.slice(0, digits.length + 2),
        [right, wrong, wrong, ...digits.slice(1, -1).map(() => right), "다 하셨습니다."]);
    });
  });

  test("at twice the reader's text size no two texts overlap and all stay on the window", async () => {
    for (const [w, h] of [[1440, 900], [390, 844]]) {
      await withBrowser({ viewport: { width: w, height: h }, initScript: recordStates }, async (page, context) => {
        const cdp = await context.newCDPSession(page);
        await cdp.send("Page.setFontSizes", { fontSizes: { standard: 32 } });
        await open(page);
        const overlaps = async (where) => {
          const found = await page.evaluate(() => {
            const texts = [];
            // A dialog shown modally is all that can be read: what lies under it does not count.
            const top = document.querySelector("dialog[open]") || document.body;
            const walker = document.createTreeWalker(top, NodeFilter.SHOW_TEXT);
            for (let t = walker.nextNode(); t; t = walker.nextNode()) {
              const parent = t.parentElement;
              if (!t.textContent.trim() || parent.closest("[hidden]") || parent.closest("#announcer") ||
                parent.closest("dialog:not([open])")) {
                continue;
              }
              // Text in a box that scrolls of its own is seen only through that box.
              const clip = parent.closest("#guide-text, #menu, #modal-card");
              const c = clip ? clip.getBoundingClientRect() : { left: -1e9, top: -1e9, right: 1e9, bottom: 1e9 };
              const range = document.createRange();
              range.selectNodeContents(t);
              for (const r of range.getClientRects()) {
                const box = { l: Math.max(r.left, c.left), t: Math.max(r.top, c.top),
                  r: Math.min(r.right, c.right), b: Math.min(r.bottom, c.bottom) };
                if (box.r > box.l && box.b > box.t) {
                  texts.push({ text: t.textContent.slice(0, 12), r: box });
                }
              }
            }
            const bad = [];
            for (let i = 0; i < texts.length; i++) {
              for (let j = i + 1; j < texts.length; j++) {
                const a = texts[i].r;
                const b = texts[j].r;
                if (a.l < b.r - 1 && b.l < a.r - 1 && a.t < b.b - 1 && b.t < a.b - 1) {
                  bad.push(`${texts[i].text} / ${texts[j].text}`);
                }
              }
            }
            return bad;
          });
          assert.deepEqual(found, [], `${w}x${h} ${where}: texts overlap`);
        };
        assert.equal(await page.evaluate(() => window.__veltoCanvasMetrics.textScale), 2, "the game is told the text size");
        await overlaps("menu");
        await shot(page, `device-text-200-${w}x${h}-menu`);
        await page.click("#start-button");
        await page.waitForFunction(() => !document.getElementById("hud").hidden);
        await pastPressGuard();
        await settled(page);
        await overlaps("board");
        await assertInsideWindow(page, `${w}x${h} board at 200 %`);
        await shot(page, `device-text-200-${w}x${h}-board`);
        await page.keyboard.press("Escape");
        await waitForMenu(page);
        await page.click("#guide-button");
        await page.waitForFunction(() => document.getElementById("guide-dialog").open);
        await overlaps("guide");
        await shot(page, `device-text-200-${w}x${h}-guide`);
      });
    }
  });

  test("the page's texts stand out from what lies behind them by at least 4.5 to 1", async () => {
    await withBrowser({ viewport: { width: 390, height: 844 } }, async (page) => {
      await open(page);
      const check = async (where) => {
        const low = await page.evaluate(() => {
          const rgb = (s) => (s.match(/[\d.]+/g) || []).map(Number);
          const lum = ([r, g, b]) => {
            const f = (v) => {
              v /= 255;
              return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
            };
            return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
          };
          const background = (n) => {
            for (let e = n; e; e = e.parentElement) {
              const c = rgb(getComputedStyle(e).backgroundColor);
              if (c.length === 3 || (c.length === 4 && c[3] > 0.5)) {
                return c.slice(0, 3);
              }
            }
            return [248, 249, 252];
          };
          const bad = [];
          for (const n of document.querySelectorAll("body *")) {
            if (n.closest("[hidden]") || n.closest("#announcer") || n.closest("dialog:not([open])") ||
              ![...n.childNodes].some((c) => c.nodeType === 3 && c.textContent.trim())) {
              continue;
            }
            const fg = lum(rgb(getComputedStyle(n).color));
            const bg = lum(background(n));
            const ratio = (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05);
            if (ratio < 4.5) {
              bad.push(`${n.id || n.className || n.tagName} "${n.textContent.slice(0, 10)}" ${ratio.toFixed(2)}`);
            }
          }
          return bad;
        });
        assert.deepEqual(low, [], `${where}: contrast below 4.5:1`);
      };
      await check("menu");
      await page.click("#start-button");
      await page.waitForFunction(() => !document.getElementById("hud").hidden);
      await pastPressGuard();
      const c = await cellCentre(page, "*");
      await page.mouse.click(c.x, c.y);
      await page.waitForFunction(() => !document.getElementById("toast").hidden);
      await check("board with the feedback box");
      await page.keyboard.press("Escape");
      await waitForMenu(page);
      await page.click("#guide-button");
      await page.waitForFunction(() => document.getElementById("guide-dialog").open);
      await check("guide");
    });
  });
});
