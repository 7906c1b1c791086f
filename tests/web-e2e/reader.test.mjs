// The web page follows its reader: the browser's zoom and a larger default text size make the
// game and the page larger, nothing jumps while the page loads on a slow phone, a phone on its
// side gets the keys over the whole height, the page's dialogs are as large as the game, the
// records fit a narrow phone, and a touch screen is told what to tap.
//
//   node --test reader.test.mjs        (scripts/test-web.sh builds the site first)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  cellCentre, dialNumber, numberToDial, pastPressGuard, playSession, serve, startGame, waitForMenu, waitForText,
  withBrowser
} from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const ARTIFACTS = path.resolve(process.env.ROMIKA_WEB_ARTIFACTS || path.join(REPO, "build/web-artifacts"));
const WRONG = "차례가 다릅니다. 다시 떠올려 보세요.";

let server;
let baseUrl;
let gzipServer;
let gzipUrl;

before(async () => {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
  // Compressed, as a real server sends it, for the loads over a slow link.
  gzipServer = serve(SITE, { gzip: true });
  await new Promise((resolve) => gzipServer.listen(0, "127.0.0.1", resolve));
  gzipUrl = `http://127.0.0.1:${gzipServer.address().port}/`;
});

after(async () => {
  await new Promise((resolve) => server.close(resolve));
  await new Promise((resolve) => gzipServer.close(resolve));
});

async function shot(page, name) {
  await page.screenshot({ path: path.join(ARTIFACTS, `${name}.png`) });
}

// A browser profile as a reader sets it: the page zoom in percent (Chrome's level is the
// power of 1.2 that gives it) and the default font size.
function profile({ zoom = 100, font = 16 } = {}) {
  const prefs = {};
  if (zoom !== 100) {
    prefs.partition = { default_zoom_level: { x: Math.log(zoom / 100) / Math.log(1.2) } };
  }
  if (font !== 16) {
    prefs.webkit = { webprefs: { default_font_size: font } };
  }
  return prefs;
}

// The texts that matter, each by name: its font size in CSS pixels and in device pixels (the
// zoom is the device pixel ratio here, the screen's own being 1).
const TEXTS = {
  "menu title": "#menu-title",
  "menu subtitle": "#menu-subtitle",
  "menu hint": "#menu-hint",
  "menu button": "#start-button",
  "key label": "#blocks .block:nth-child(2)",
  prompt: "#blocks .block:nth-child(1)",
  "header side": "#hud-left",
  "header middle": "#hud-center",
  "feedback box": "#toast",
  "dialog title": "#modal-title",
  "dialog text": "#modal-body",
  "dialog button": "#modal-primary",
  "guide text": "#guide-text p",
  "guide button": "#guide-close"
};

async function sizesOf(page, names) {
  return page.evaluate(([texts, wanted]) => {
    const out = {};
    for (const name of wanted) {
      const n = document.querySelector(texts[name]);
      const css = parseFloat(getComputedStyle(n).fontSize);
      out[name] = { css, device: css * window.devicePixelRatio, height: n.getBoundingClientRect().height };
    }
    return out;
  }, [TEXTS, names]);
}

// Everything a reader could miss: a text whose ink leaves its own box or a box that clips it,
// two texts over one another, anything shown outside the window, and a page, title screen or
// game dialog that would need scrolling. Inside the boxes that scroll of their own (the guide's
// text, the records), only what is in view counts.
function layoutProblems(page) {
  return page.evaluate(() => {
    const bad = [];
    const w = window.innerWidth;
    const h = window.innerHeight;
    const top = document.querySelector("dialog[open]");
    const shown = (n) => !n.closest("[hidden]") && !n.closest("#announcer") && !n.closest("dialog:not([open])") &&
      (!top || top.contains(n)) && getComputedStyle(n).visibility !== "hidden" && n.getClientRects().length > 0;
    const name = (n) => `${n.tagName.toLowerCase()}${n.id ? "#" + n.id : ""}${n.className && typeof n.className === "string" ? "." + n.className : ""}`;
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      const parent = t.parentElement;
      if (!t.textContent.trim() || !shown(parent)) {
        continue;
      }
      const range = document.createRange();
      range.selectNodeContents(t);
      const ink = range.getBoundingClientRect();
      let view = { left: 0, top: 0, right: w, bottom: h };
      // Clipped by its own box and by every box that hides its overflow; a box that scrolls
      // only limits what is in view.
      for (let e = parent; e && e !== document.body; e = e.parentElement) {
        const s = getComputedStyle(e);
        const r = e.getBoundingClientRect();
        const scrolls = /auto|scroll/.test(s.overflowY) && e.scrollHeight > e.clientHeight + 1;
        const clips = e === parent || (s.overflow !== "visible" && !scrolls && e.tagName !== "DIALOG");
        if (scrolls) {
          view = { left: Math.max(view.left, r.left), top: Math.max(view.top, r.top),
            right: Math.min(view.right, r.right), bottom: Math.min(view.bottom, r.bottom) };
        } else if (clips && (ink.left < r.left - 1 || ink.right > r.right + 1 || ink.top < r.top - 1 || ink.bottom > r.bottom + 1)) {
          bad.push(`"${t.textContent.trim().slice(0, 14)}" leaves ${name(e)}`);
          break;
        }
      }
      for (const r of range.getClientRects()) {
        const box = { l: Math.max(r.left, view.left), t: Math.max(r.top, view.top),
          r: Math.min(r.right, view.right), b: Math.min(r.bottom, view.bottom) };
        if (box.r > box.l && box.b > box.t) {
          texts.push({ text: t.textContent.trim().slice(0, 14), box });
        }
      }
      if (ink.left < -1 || ink.top < -1 || ink.right > w + 1 || ink.bottom > h + 1) {
        const inScroller = parent.closest("#guide-text, #records-view");
        if (!inScroller) {
          bad.push(`"${t.textContent.trim().slice(0, 14)}" outside the window`);
        }
      }
    }
    for (let i = 0; i < texts.length; i++) {
      for (let j = i + 1; j < texts.length; j++) {
        const a = texts[i].box;
        const b = texts[j].box;
        if (a.l < b.r - 1 && b.l < a.r - 1 && a.t < b.b - 1 && b.t < a.b - 1) {
          bad.push(`"${texts[i].text}" over "${texts[j].text}"`);
        }
      }
    }
    for (const n of document.querySelectorAll("button")) {
      const r = n.getBoundingClientRect();
      if (shown(n) && (r.left < -0.5 || r.top < -0.5 || r.right > w + 0.5 || r.bottom > h + 0.5)) {
        bad.push(`${name(n)} outside the window`);
      }
    }
    for (const id of ["menu", "modal-card"]) {
      const n = document.getElementById(id);
      if (shown(n) && n.scrollHeight > n.clientHeight + 1) {
        bad.push(`#${id} needs scrolling: ${n.scrollHeight} in ${n.clientHeight}`);
      }
    }
    const se = document.scrollingElement;
    if (se.scrollWidth > w || se.scrollHeight > h) {
      bad.push(`the page scrolls: ${se.scrollWidth}x${se.scrollHeight}`);
    }
    return bad;
  });
}

async function assertLaidOut(page, where) {
  assert.deepEqual(await layoutProblems(page), [], `${where}: nothing clipped, over another text, off the window or scrolled`);
}

// Opens the game and goes through the title screen, the board with a feedback box, the game's
// guide dialog and the page's guide; `visit(where, names)` is called on each with the texts
// shown there.
async function tour(page, visit) {
  await page.goto(baseUrl);
  await waitForMenu(page);
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await visit("menu", ["menu title", "menu subtitle", "menu hint", "menu button"]);
  await startGame(page);
  const c = await cellCentre(page, "*"); // always wrong
  await page.mouse.click(c.x, c.y);
  await waitForText(page, "toast", WRONG);
  await visit("board", ["key label", "prompt", "header side", "header middle", "feedback box"]);
  await page.keyboard.press("Escape");
  await waitForMenu(page);
  await page.focus("#canvas");
  await page.keyboard.press("i");
  await page.waitForFunction(() => !document.getElementById("modal").hidden);
  await visit("dialog", ["dialog title", "dialog text", "dialog button"]);
  await page.click("#modal-primary");
  await waitForMenu(page);
  await page.click("#guide-button");
  await page.waitForFunction(() => document.getElementById("guide-dialog").open);
  await visit("guide", ["guide text", "guide button"]);
}

describe("the page follows its reader", { timeout: 600000 }, () => {
  test("zoomed in to 200 % every text is at least 1.6 times as large on the display, and at 300 % the game plays", async () => {
    const measured = {};
    for (const zoom of [100, 200, 300]) {
      measured[zoom] = {};
      await withBrowser({ viewport: { width: 1280, height: 800 }, preferences: profile({ zoom }) }, async (page) => {
        await tour(page, async (where, names) => {
          Object.assign(measured[zoom], await sizesOf(page, names));
          await assertLaidOut(page, `${zoom} % ${where}`);
          await shot(page, `zoom-${zoom}-1280x800-${where}`);
        });
        assert.equal(await page.evaluate(() => window.devicePixelRatio), zoom / 100, "the profile's zoom");
        if (zoom === 300) {
          // Still playable: a whole number dialled by clicks, on the board of the zoomed page.
          await page.click("#guide-close");
          await waitForMenu(page);
          await startGame(page);
          await dialNumber(page, 0, 12);
          await assertLaidOut(page, "300 % after a number");
        }
      });
    }
    for (const [text, at100] of Object.entries(measured[100])) {
      const at200 = measured[200][text];
      assert.ok(at200.device >= 1.6 * at100.device - 0.01,
        `${text}: ${at200.device.toFixed(1)} device pixels at 200 %, ${at100.device.toFixed(1)} at 100 %`);
      // At 300 % the game keeps the 200 % screen, shown smaller in CSS pixels: as large on the
      // display (a rounding apart).
      assert.ok(measured[300][text].device >= 0.98 * at200.device, `${text}: no smaller at 300 % than at 200 %`);
    }
    fs.writeFileSync(path.join(ARTIFACTS, "sizes-zoom-1280x800.json"), JSON.stringify(measured, null, 1));
  });

  test("with a 32-pixel default font size every text grows and stays inside its box and the window", async () => {
    const measured = {};
    for (const font of [16, 32]) {
      measured[font] = {};
      await withBrowser({ viewport: { width: 1280, height: 800 }, preferences: profile({ font }) }, async (page) => {
        await tour(page, async (where, names) => {
          Object.assign(measured[font], await sizesOf(page, names));
          await assertLaidOut(page, `${font} px ${where}`);
          await shot(page, `text-${font}px-1280x800-${where}`);
        });
        assert.equal(await page.evaluate(() => window.__veltoCanvasMetrics.textScale), font / 16);
      });
    }
    for (const [text, at16] of Object.entries(measured[16])) {
      assert.ok(measured[32][text].css >= 1.2 * at16.css,
        `${text}: ${measured[32][text].css.toFixed(1)} px with 32-pixel text, ${at16.css.toFixed(1)} with 16`);
    }
    fs.writeFileSync(path.join(ARTIFACTS, "sizes-text-32px-1280x800.json"), JSON.stringify(measured, null, 1));
  });

  // What a phone on a slow link sees while the page loads: Lighthouse's phone (CPU four times
  // slower; 150 ms, 1.6 Mbit/s), done for real through the DevTools protocol.
  for (const [w, h] of [[390, 844], [1440, 900]]) {
    test(`${w} x ${h} on a slow phone: no layout shift while loading, the first paint is the title screen and nothing blocks it`, async () => {
      const watch = () => {
        window.__shift = 0;
        window.__shifts = [];
        window.__paints = [];
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) {
            if (!e.hadRecentInput) {
              window.__shift += e.value;
              window.__shifts.push(e.sources.map((s) => s.node && (s.node.id || s.node.nodeName)).join(","));
            }
          }
        }).observe({ type: "layout-shift", buffered: true });
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) {
            window.__paints.push({ at: e.startTime, id: e.element ? e.element.id || e.element.parentElement.id : "" });
          }
        }).observe({ type: "largest-contentful-paint", buffered: true });
      };
      await withBrowser({ viewport: { width: w, height: h }, hasTouch: w < h, initScript: watch }, async (page) => {
        const cdp = await page.context().newCDPSession(page);
        await cdp.send("Network.enable");
        await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
        await cdp.send("Network.emulateNetworkConditions", {
          offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8
        });
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
        await page.goto(gzipUrl);
        await waitForMenu(page);
        await page.waitForTimeout(1000);
        const seen = await page.evaluate(() => ({
          shift: window.__shift,
          shifts: window.__shifts,
          paints: window.__paints,
          blocking: performance.getEntriesByType("resource").filter((r) => r.renderBlockingStatus === "blocking").map((r) => r.name),
          canvas: [document.getElementById("canvas").width, document.getElementById("canvas").height]
        }));
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
        assert.ok(seen.shift <= 0.02, `layout shift ${seen.shift.toFixed(4)} (${seen.shifts.join(" | ")})`);
        assert.deepEqual(seen.blocking, [], "no file holds up the first paint");
        assert.ok(seen.paints.length > 0);
        const largest = seen.paints[seen.paints.length - 1];
        assert.notEqual(largest.id, "notice", "the loading notice is not the largest paint");
        assert.ok(largest.id.startsWith("menu"), `the largest paint is the title screen's: ${JSON.stringify(seen.paints)}`);
        await shot(page, `slow-phone-${w}x${h}-menu`);
      });
    });
  }

  // The title screen is laid out before the game runs, by the style sheet's own rule for the
  // scale the game will show its screen at (--u); it must come out as the game's, or the title
  // screen and the board would differ in size.
  test("the title screen's scale, set before the game runs, is the one the game's screen is shown at", async () => {
    for (const [w, h] of [[1440, 900], [1024, 768], [1280, 500], [1280, 499], [844, 390], [658, 320], [450, 400], [500, 500], [480, 480],
      [390, 844], [360, 740], [768, 1024]]) {
      await withBrowser({ viewport: { width: w, height: h } }, async (page) => {
        await page.goto(baseUrl);
        await waitForMenu(page);
        const [u, s] = await page.evaluate(() => {
          const c = document.getElementById("canvas");
          return [parseFloat(getComputedStyle(document.getElementById("menu")).paddingTop) / 24,
            c.getBoundingClientRect().width / c.width];
        });
        assert.ok(Math.abs(u - s) <= 0.01 * s, `${w}x${h}: the title screen at ${u.toFixed(4)}, the game at ${s.toFixed(4)}`);
      });
    }
  });

  test("a start pressed before the game has arrived starts it as soon as it runs", async () => {
    await withBrowser({ viewport: { width: 390, height: 844 }, hasTouch: true }, async (page) => {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", {
        offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8
      });
      await page.goto(gzipUrl, { waitUntil: "domcontentloaded" });
      await page.waitForSelector("#start-button", { state: "visible" });
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains("running")), false,
        "the game is still on its way");
      assert.equal(await page.textContent("#menu-status"), "불러오는 중입니다…");
      await page.tap("#start-button");
      await page.waitForFunction(() => !document.getElementById("hud").hidden, null, { timeout: 30000 });
      assert.equal(await page.textContent("#hud-left"), "단계 1\n문항 1 / 3");
    });
  });

  for (const size of [{ w: 844, h: 390, cell: 72 }, { w: 658, h: 320, cell: 60 }]) {

    test(`${size.w} x ${size.h}, a phone on its side: the keys over the whole height, a number by taps, the guide's lines and the records`, async () => {
      await withBrowser({ viewport: { width: size.w, height: size.h }, hasTouch: true }, async (page) => {
        const where = `side-${size.w}x${size.h}`;
        await page.goto(baseUrl);
        await waitForMenu(page);
        await assertLaidOut(page, `${where} menu`);
        await shot(page, `${where}-menu`);
        const pageTexts = async (selector) => page.$$eval(selector, (ns) => ns.filter((n) => n.getClientRects().length > 0 &&
          n.textContent.trim() !== "").map((n) => [n.id || n.className, parseFloat(getComputedStyle(n).fontSize)]));
        for (const [id, px] of await pageTexts("#menu h1, #menu p, #menu button")) {
          assert.ok(px >= 16, `${id}: ${px} px`);
        }

        await page.tap("#start-button");
        await page.waitForFunction(() => !document.getElementById("hud").hidden);
        await pastPressGuard();
        const board = await page.evaluate(() => {
          const r = (n) => n.getBoundingClientRect();
          const blocks = [...document.querySelectorAll("#blocks .block")];
          return {
            prompt: r(blocks[0]).toJSON(),
            cells: blocks.slice(1).map((b) => ({ ...r(b).toJSON(), font: parseFloat(b.style.fontSize) })),
            hud: r(document.getElementById("hud")).toJSON()
          };
        });
        for (const cell of board.cells) {
          assert.ok(cell.height >= size.cell, `a key ${cell.height.toFixed(1)} CSS pixels tall`);
          assert.ok(cell.font >= 24, `a key label of ${cell.font} px`);
          assert.ok(cell.left > board.prompt.right && cell.left > board.hud.right, "the keys beside the number and the header");
        }
        const keys = board.cells[11].bottom - board.cells[0].top;
        assert.ok(keys >= 0.9 * size.h, `the keys take ${(keys / size.h * 100).toFixed(0)} % of the height`);

        // A number dialled by taps, a wrong key among them.
        const digits = await numberToDial(page);
        const tap = async (label) => {
          const c = await cellCentre(page, label);
          await page.touchscreen.tap(c.x, c.y);
        };
        await tap("#");
        await waitForText(page, "toast", WRONG);
        for (const [id, px] of await pageTexts("#hud-left, #hud-center, #hud-right, #toast")) {
          assert.ok(px >= 16, `${id}: ${px} px`);
        }
        await assertLaidOut(page, `${where} feedback`);
        await shot(page, `${where}-feedback`);
        for (let i = 0; i < digits.length; i++) {
          await tap(digits[i]);
          await waitForText(page, "hud-right", `${i + 1} / 12`);
        }
        await page.waitForFunction(() => document.getElementById("hud-left").textContent.endsWith("문항 2 / 3"));
        await shot(page, `${where}-board`);

        // The game's own guide dialog fits the height without scrolling.
        await page.keyboard.press("Escape");
        await waitForMenu(page);
        await page.focus("#canvas");
        await page.keyboard.press("i");
        await page.waitForFunction(() => !document.getElementById("modal").hidden);
        for (const [id, px] of await pageTexts("#modal-card p, #modal-card h2, #modal-card button")) {
          assert.ok(px >= 16, `${id}: ${px} px`);
        }
        await assertLaidOut(page, `${where} dialog`);
        await shot(page, `${where}-dialog`);
        await page.tap("#modal-primary");
        await waitForMenu(page);

        // The page's guide uses the whole height: at least five lines of its text at a time.
        await page.tap("#guide-button");
        await page.waitForFunction(() => document.getElementById("guide-dialog").open);
        const guide = await page.evaluate(() => {
          const box = document.getElementById("guide-text");
          const view = box.getBoundingClientRect();
          let lines = 0;
          for (const p of box.querySelectorAll("p")) {
            const range = document.createRange();
            range.selectNodeContents(p);
            for (const r of range.getClientRects()) {
              lines += r.top >= view.top - 0.5 && r.bottom <= view.bottom + 0.5 && r.height > 0 ? 1 : 0;
            }
          }
          return { lines, font: parseFloat(getComputedStyle(box).fontSize) };
        });
        assert.ok(guide.lines >= 5, `${guide.lines} whole lines of the guide in view`);
        assert.ok(guide.font >= 16, `the guide's text: ${guide.font} px`);
        await assertLaidOut(page, `${where} guide`);
        await shot(page, `${where}-guide`);
        await page.tap("#guide-close");
        await waitForMenu(page);

        // The records scroll up and down, the summary first, never sideways.
        await page.tap("#records-button");
        await page.waitForFunction(() => document.getElementById("records-dialog").open);
        const records = await page.evaluate(() => {
          const v = document.getElementById("records-view");
          const r = (sel) => v.querySelector(sel).getBoundingClientRect();
          return { summary: r(".records-summary").top, table: r(".records-table").top, view: v.getBoundingClientRect().toJSON(),
            sideways: v.scrollWidth > v.clientWidth + 1, height: v.clientHeight };
        });
        assert.ok(records.summary < records.table, "the summary comes first");
        assert.equal(records.sideways, false, "nothing to scroll sideways");
        // Beside the buttons, over the lines on keeping the rows: most of the window's height.
        assert.ok(records.height >= 0.6 * size.h, `the records take the dialog's height: ${records.height}`);
        await assertLaidOut(page, `${where} records`);
        await shot(page, `${where}-records`);
      });
    });
  }

  test("the page's dialogs are as large as the game from 1024 pixels wide on, and never smaller on a larger window", async () => {
    const sizes = [[390, 844], [844, 390], [1023, 700], [1024, 768], [1280, 800], [1440, 900], [1920, 1080]];
    const measured = [];
    for (const [w, h] of sizes) {
      await withBrowser({ viewport: { width: w, height: h } }, async (page) => {
        await page.goto(baseUrl);
        await waitForMenu(page);
        await page.click("#guide-button");
        await page.waitForFunction(() => document.getElementById("guide-dialog").open);
        const m = await page.evaluate(() => ({
          text: parseFloat(getComputedStyle(document.querySelector("#guide-text p")).fontSize),
          button: document.getElementById("guide-close").getBoundingClientRect().height,
          buttonText: parseFloat(getComputedStyle(document.getElementById("guide-close")).fontSize)
        }));
        measured.push({ w, h, ...m });
        if (w >= 1024) {
          assert.ok(m.text >= 24, `${w}x${h}: guide text ${m.text} px`);
          assert.ok(m.button >= 64, `${w}x${h}: close button ${m.button} px tall`);
        }
        if (w === 1440) {
          await shot(page, "dialog-guide-1440x900");
        }
      });
    }
    // A window at least as wide and as high has no smaller dialog texts or buttons.
    for (const a of measured) {
      for (const b of measured) {
        if (b.w >= a.w && b.h >= a.h) {
          assert.ok(b.text >= a.text && b.button >= a.button - 0.5,
            `${b.w}x${b.h} (${b.text} px, ${b.button}) against ${a.w}x${a.h} (${a.text} px, ${a.button})`);
        }
      }
    }
    fs.writeFileSync(path.join(ARTIFACTS, "sizes-dialogs.json"), JSON.stringify(measured, null, 1));
  });

  test("on a 320-pixel phone the records fit without sideways scrolling, two lines a session", async () => {
    await withBrowser({ viewport: { width: 320, height: 640 }, hasTouch: true }, async (page) => {
      await page.goto(baseUrl);
      await waitForMenu(page);
      await playSession(page, 2, 1);
      await playSession(page, 3, 0);
      await page.click("#records-button");
      await page.waitForFunction(() => document.getElementById("records-dialog").open);
      const seen = await page.evaluate(() => {
        const v = document.getElementById("records-view");
        const rows = [...v.querySelectorAll(".records-table tbody tr")].map((tr) => {
          const tops = new Set([...tr.children].map((td) => Math.round(td.getBoundingClientRect().top)));
          const date = tr.children[0];
          const range = document.createRange();
          range.selectNodeContents(date);
          return { lines: tops.size, dateLines: range.getClientRects().length, cells: tr.children.length };
        });
        const overflowing = [...v.querySelectorAll("*")].filter((n) => n.getBoundingClientRect().right > v.getBoundingClientRect().right + 1)
          .map((n) => n.tagName + "." + n.className);
        return { sideways: v.scrollWidth > v.clientWidth + 1, rows, overflowing,
          font: parseFloat(getComputedStyle(v.querySelector(".records-table td")).fontSize) };
      });
      assert.equal(seen.sideways, false, `nothing to scroll sideways: ${seen.overflowing.join(", ")}`);
      assert.deepEqual(seen.overflowing, []);
      assert.equal(seen.rows.length, 2);
      for (const row of seen.rows) {
        assert.equal(row.cells, 7, "every column is there");
        assert.equal(row.lines, 2, "a session on two lines");
        assert.equal(row.dateLines, 1, "the date and time on one line");
      }
      assert.ok(seen.font >= 16, `the table's text: ${seen.font} px`);
      await assertLaidOut(page, "320 records");
      await shot(page, "records-dialog-320x640");
    });
  });

  test("on a touch screen the page says what to tap; after a key it names the keys", async () => {
    await withBrowser({ viewport: { width: 390, height: 844 }, hasTouch: true }, async (page) => {
      await page.goto(baseUrl);
      await waitForMenu(page);
      const hint = () => page.evaluate(() => document.getElementById("menu-hint").innerText.trim());
      assert.equal(await hint(), "시작하기 버튼을 누르면 게임이 시작됩니다.");
      // A level finished by taps: its dialog names the button, not the space bar.
      await page.tap("#start-button");
      await page.waitForFunction(() => !document.getElementById("hud").hidden);
      await pastPressGuard();
      for (let trial = 1; trial <= 3; trial++) {
        await page.waitForFunction((t) => document.getElementById("hud-left").textContent.endsWith(`문항 ${t} / 3`) &&
          document.querySelector("#blocks .block").textContent.startsWith("이 번호로"), trial);
        for (const d of await numberToDial(page)) {
          const before = await page.textContent("#hud-right");
          const c = await cellCentre(page, d);
          await page.touchscreen.tap(c.x, c.y);
          await page.waitForFunction((b) => document.getElementById("hud-right").textContent !== b, before);
        }
      }
      await page.waitForFunction(() => !document.getElementById("modal").hidden, null, { timeout: 10000 });
      assert.equal(await page.textContent("#modal-body"), "다음 단계 버튼을 누르면 계속 진행할 수 있습니다.");
      await shot(page, "touch-words-level-dialog");
      // A key pressed: a keyboard is there, and the page names its keys again.
      await page.keyboard.press("Shift");
      await page.waitForFunction(() => document.getElementById("modal-body").textContent.includes("스페이스바"));
      await page.tap("#modal-secondary");
      await waitForMenu(page);
      assert.equal(await hint(), "I 키: 게임 안내 · R 키: 기록 보기 · 스페이스바: 시작");
    });
    // With a mouse, the keys from the start.
    await withBrowser({ viewport: { width: 1440, height: 900 } }, async (page) => {
      await page.goto(baseUrl);
      await waitForMenu(page);
      assert.equal(await page.evaluate(() => document.getElementById("menu-hint").innerText.trim()),
        "I 키: 게임 안내 · R 키: 기록 보기 · 스페이스바: 시작");
    });
  });
});
