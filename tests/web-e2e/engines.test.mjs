// The web game in all three browser engines (engines.mjs): Chromium, Firefox ESR and WebKitGTK,
// the last being what every browser on an iPad is built on. Each test below runs once per
// engine, played through support.mjs's helpers as a person would: the menu, a level dialled by
// clicks and a number by taps, the level's dialog, a row kept over a reload, two tabs, storage
// blocked, offline after one visit, the guide and the records dialogs, and an upright screen
// turned on its side. Where an engine cannot do a thing (engines.mjs `can`), the test says so
// and checks what the page does instead. Screenshots: build/web-artifacts/engine-<engine>-*.png.
//
//   node --test engines.test.mjs        (scripts/test-web.sh builds the site first)
//
// ROMIKA_WEB_SITE: the built site (default build/web); ROMIKA_ENGINES: a comma-separated
// choice of chromium, firefox, webkit (default all).
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ENGINES, can, startSite, withEngine } from "./engines.mjs";
import {
  KEYPAD, cellCentre, clickCell, dialSession, numberToDial, parseCsv, playLevel, playSession, sessionRows,
  sessionText, startGame, view, waitForMenu, waitForText, pastPressGuard
} from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const ARTIFACTS = path.resolve(process.env.ROMIKA_WEB_ARTIFACTS || path.join(REPO, "build/web-artifacts"));
fs.mkdirSync(ARTIFACTS, { recursive: true });

const NOTICE = "이 브라우저에는 기록을 보관할 수 없어, 이번에 마친 기록만 내려받을 수 있습니다.";

function shot(browser, tab, name) {
  return tab.screenshot({ path: path.join(ARTIFACTS, `engine-${browser.engine}-${name}.png`) });
}

// Opens the game in a new browser of `engine` on a site of its own; body(browser, tab, site).
async function play(engine, options, body) {
  const site = await startSite(SITE, options);
  try {
    await withEngine(engine, options, async (browser) => {
      const tab = browser.tab();
      await tab.goto(site.url);
      await waitForMenu(tab);
      await body(browser, tab, site);
    });
  } finally {
    await site.stop();
  }
}

const counts = (rows) => rows.map((r) => `${r.status} ${r.correct_actions}/${r.wrong_actions}`);

for (const engine of ENGINES) {
  describe(`the web game in ${engine}`, { timeout: 240000 }, () => {
    test("the menu, a level dialled by clicks, its dialog's buttons, and a number by taps", async () => {
      await play(engine, {}, async (browser, tab) => {
        const v = await view(tab);
        assert.deepEqual([v.menu, v.hud, v.blocking], [true, false, true]);
        assert.equal(await tab.evaluate(() => document.getElementById("menu-title").textContent), "로미카");
        assert.equal(await tab.evaluate(() => document.fonts.check('48px "Romika Hangul"', "로미카")), true,
          "the page's own font is loaded");
        await shot(browser, tab, "menu");

        await startGame(tab);
        await clickCell(tab, "#"); // one wrong press first
        await waitForText(tab, "toast", "차례가 다릅니다. 다시 떠올려 보세요.");
        await playLevel(tab, 12);
        let d = await view(tab);
        assert.equal(d.title, "단계를 마쳤습니다");
        await shot(browser, tab, "level-dialog");
        await tab.click("#modal-primary"); // on to level 2
        await tab.waitForFunction(() => document.getElementById("hud-left").textContent.startsWith("단계 2"));
        await pastPressGuard();

        const digits = await numberToDial(tab);
        if (can(engine, "touch")) {
          for (const [i, digit] of digits.entries()) {
            const c = await cellCentre(tab, digit);
            await tab.touchscreen.tap(c.x, c.y);
            await waitForText(tab, "hud-right", `${i + 1} / 12`);
          }
        } else {
          // No touch input to send here: the number is dialled by clicks instead.
          for (const [i, digit] of digits.entries()) {
            await clickCell(tab, digit);
            await waitForText(tab, "hud-right", `${i + 1} / 12`);
          }
        }
        await tab.keyboard.press("Escape");
        await waitForMenu(tab);
        assert.deepEqual((await sessionRows(tab)).map((r) => [r.status, r.levels_cleared, r.correct_actions, r.wrong_actions]),
          [["stopped", "1", String(12 + digits.length), "1"]]);

        // The dialog's other button, 메인으로, after the next level.
        await startGame(tab);
        await playLevel(tab, 12);
        await tab.click("#modal-secondary");
        await waitForMenu(tab);
        assert.equal((await sessionRows(tab)).length, 2);
      });
    });

    test("a row is kept over a reload that ended its session, and two tabs keep each other's rows", async () => {
      await play(engine, {}, async (browser, first, site) => {
        await dialSession(first, 2, 1);
        await first.reload();
        await waitForMenu(first);
        assert.deepEqual(counts(await sessionRows(first)), ["stopped 2/1"], "the reload wrote the running session");

        const second = await browser.newTab();
        await second.goto(site.url);
        await waitForMenu(second);
        await playSession(second, 1, 0);
        await playSession(first, 3, 0);
        for (const tab of [first, second]) {
          assert.deepEqual(counts(parseCsv(await sessionText(tab))), ["stopped 2/1", "stopped 1/0", "stopped 3/0"],
            "each tab hands out every row once, in the order the sessions ended");
        }
        await second.close();
        await first.reload();
        await waitForMenu(first);
        assert.deepEqual(counts(await sessionRows(first)), ["stopped 2/1", "stopped 1/0", "stopped 3/0"]);
      });
    });

    test("storage blocked: the game plays, the menu says so, the download has this visit's rows", async () => {
      const block = () => {
        IDBFactory.prototype.open = () => {
          throw new DOMException("blocked", "SecurityError");
        };
      };
      await play(engine, { before: [block] }, async (browser, tab) => {
        await tab.waitForFunction(() => window.romikaSessions.state() !== "loading");
        assert.equal(await tab.evaluate(() => !document.getElementById("menu-storage").hidden &&
          document.getElementById("menu-storage").textContent), NOTICE);
        await playSession(tab, 2, 1);
        await playSession(tab, 1, 0);
        await shot(browser, tab, "storage-blocked");
        assert.deepEqual(counts(parseCsv(await sessionText(tab))), ["stopped 2/1", "stopped 1/0"]);
      });
    });

    test("the rows are kept in this engine's storage, with navigator.storage or without it", async () => {
      await play(engine, {}, async (browser, tab) => {
        const storage = await tab.evaluate(() => typeof navigator.storage);
        assert.equal(storage === "object", can(engine, "storageApi"), `navigator.storage is ${storage}`);
        // With or without that interface, the rows go to IndexedDB and come back after a reload.
        await playSession(tab, 1, 0);
        await tab.reload();
        await waitForMenu(tab);
        assert.deepEqual(counts(await sessionRows(tab)), ["stopped 1/0"]);
        assert.equal(await tab.evaluate(() => document.getElementById("menu-storage").hidden), true,
          "no notice where the rows are kept");
      });
    });

    test("offline after one visit: the game starts, plays and keeps its row with the server gone", async () => {
      await play(engine, { plain: true }, async (browser, tab, site) => {
        // Polled from here: a predicate that returns a promise counts as met at once in Playwright.
        const deadline = Date.now() + 60000;
        while (!(await tab.evaluate(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          return r?.active?.state === "activated" && (await window.caches.keys()).length === 1;
        }))) {
          assert.ok(Date.now() < deadline, "the service worker took over within 60 s");
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
        await site.stop();
        const seen = site.requests.length;
        await tab.reload();
        await waitForMenu(tab);
        await startGame(tab);
        await playLevel(tab, 12);
        await tab.click("#modal-secondary");
        await waitForMenu(tab);
        await tab.reload();
        await waitForMenu(tab);
        assert.deepEqual(counts(await sessionRows(tab)), ["stopped 12/0"]);
        assert.equal(site.requests.length, seen, "nothing reached the server once it was gone");
        await shot(browser, tab, "offline");
      });
    });

    test("the guide and the records dialogs open, show their contents and close", async () => {
      await play(engine, {}, async (browser, tab) => {
        await playSession(tab, 2, 1);
        await tab.click("#guide-button");
        await tab.waitForFunction(() => document.getElementById("guide-dialog").open);
        const lines = await tab.evaluate(() => [...document.querySelectorAll("#guide-text p")].map((p) => p.textContent));
        assert.equal(lines[0], "로미카 안내");
        assert.equal(lines.length, 17);
        await shot(browser, tab, "guide");
        await tab.click("#guide-close");
        await tab.waitForFunction(() => !document.getElementById("guide-dialog").open);

        await tab.click("#records-button");
        await tab.waitForFunction(() => document.getElementById("records-dialog").open);
        const rows = await tab.evaluate(() => [...document.querySelectorAll("#records-dialog .records-table tbody tr:not(.records-year)")]
          .map((tr) => [...tr.querySelectorAll("td")].slice(1, 6).map((td) => td.textContent)));
        assert.deepEqual(rows, [["중단", "0", "2", "1", "67%"]]);
        assert.equal(await tab.evaluate(() => document.querySelectorAll("#records-dialog svg.records-chart circle.point").length), 1);
        await shot(browser, tab, "records");
        await tab.keyboard.press("Escape");
        await tab.waitForFunction(() => !document.getElementById("records-dialog").open);
        await waitForMenu(tab);
      });
    });

    test("an upright screen turned on its side in the middle of a number", async () => {
      await play(engine, { viewport: { width: 390, height: 844 } }, async (browser, tab) => {
        await startGame(tab);
        await tab.waitForFunction(() => document.getElementById("canvas").height > document.getElementById("canvas").width);
        const digits = await numberToDial(tab);
        await clickCell(tab, digits[0]);
        await waitForText(tab, "hud-right", "1 / 12");
        await shot(browser, tab, "upright");
        await tab.resize(844, 390);
        await tab.waitForFunction(() => document.getElementById("canvas").width > document.getElementById("canvas").height);
        // The same number goes on, on the board laid out anew: the next press lands on its key.
        await tab.waitForFunction((d) => {
          const b = document.querySelector("#blocks .block:nth-child(3)");
          const r = b && b.getBoundingClientRect();
          return r && r.right <= window.innerWidth && b.textContent === d;
        }, KEYPAD[1]);
        await shot(browser, tab, "turned");
        await clickCell(tab, digits[1]);
        await waitForText(tab, "hud-right", "2 / 12");
        await tab.resize(390, 844);
        await tab.waitForFunction(() => document.getElementById("canvas").height > document.getElementById("canvas").width);
        await clickCell(tab, digits[2]);
        await waitForText(tab, "hud-right", "3 / 12");
        await tab.keyboard.press("Escape");
        await waitForMenu(tab);
        assert.deepEqual(counts(await sessionRows(tab)), ["stopped 3/0"]);
      });
    });
  });
}
