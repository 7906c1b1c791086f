// The web build in headless Chromium: the page, the game in its canvas and the state record
// between them, played as a person would (clicks on the canvas, keys, the page's buttons).
//
//   node --test web.test.mjs        (scripts/test-web.sh builds the site first)
//
// ROMIKA_WEB_SITE: the built site (default build/web); ROMIKA_WEB_ARTIFACTS: where the
// screenshots go (default build/web-artifacts); CHROMIUM: the browser (default: on PATH).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  KEYPAD, cellCentre, clickCell, gameFrames, lastRecord, numberToDial, parseCsv, playLevel, recordStates,
  resizeTo, serve, sessionRows, startGame, view, waitForMenu, waitForText, withBrowser, pastPressGuard
} from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const ARTIFACTS = path.resolve(process.env.ROMIKA_WEB_ARTIFACTS || path.join(REPO, "build/web-artifacts"));

const TEXT = {
  correct: "맞았습니다.",
  wrong: "차례가 다릅니다. 다시 떠올려 보세요.",
  done: "다 하셨습니다.",
  center: "차례대로 눌러 주세요."
};

// ---- The site, served once for the file; a fresh browser per test (withBrowser) ---------

let server;
let baseUrl;

before(async () => {
  for (const f of ["index.html", "app.js", "records.css", "romika_web.js", "romika_web.wasm"]) {
    assert.ok(fs.existsSync(path.join(SITE, f)), `${f} missing in ${SITE}: build the site first`);
  }
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
});

after(() => new Promise((resolve) => server.close(resolve)));

async function openGame(page) {
  await page.goto(baseUrl);
  await waitForMenu(page);
}

async function shot(page, name) {
  await page.screenshot({ path: path.join(ARTIFACTS, `${name}.png`) });
}

// ---- The tests ---------------------------------------------------------------------------

describe("web build", { timeout: 180000 }, () => {
  test("the menu shows the title, the start and download buttons and the guide key; I opens the guide", async () => {
    await withBrowser({}, async (page) => {
      await openGame(page);
      const csp = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content");
      const tokens = csp.split(/[\s;]+/);
      assert.ok(tokens.includes("'wasm-unsafe-eval'"));
      assert.ok(!tokens.includes("'unsafe-eval'") && !tokens.includes("'unsafe-inline'"), "no eval, no inline code");
      assert.equal(await page.textContent("#menu-title"), "로미카");
      assert.equal(await page.textContent("#menu-subtitle"), "알려 준 번호를 숫자판에서 차례로 눌러 보세요.");
      assert.ok(await page.isVisible("#start-button"));
      assert.ok(await page.isVisible("#download-button"));
      assert.match(await page.textContent("#menu-hint"), /I 키: 게임 안내/);
      let v = await view(page);
      assert.equal(v.hud, false);
      assert.equal(v.blocking, true, "presses on the menu are kept off the canvas");
      // The page draws its texts with its own font (the build cuts it to the shown characters).
      const faces = await page.evaluate(() =>
        document.fonts.load('48px "Romika Hangul"', "로미카").then((list) => list.length));
      assert.ok(faces >= 1, "the packaged font loads");
      assert.equal(await page.evaluate(() => document.fonts.check('48px "Romika Hangul"', "로미카")), true);
      await shot(page, "01-menu");

      // The keys reach the game: the canvas has the focus on the menu.
      assert.equal(await page.evaluate(() => document.activeElement.id), "canvas");
      await page.keyboard.press("i");
      await page.waitForFunction(() => !document.getElementById("modal").hidden);
      v = await view(page);
      assert.equal(v.menu, false);
      assert.deepEqual([v.kicker, v.title, v.primary, v.secondary, v.lines], ["GUIDE", "게임 안내", "메인으로", null, ""]);
      assert.equal(v.body, "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.");
      await shot(page, "02-guide");
      await page.click("#modal-primary");
      await waitForMenu(page);
      await page.keyboard.press("i");
      await page.waitForFunction(() => !document.getElementById("modal").hidden);
      await page.keyboard.press("Escape");
      await waitForMenu(page);
      assert.deepEqual(await sessionRows(page), [], "the guide writes no session row");
    });
  });

  test("a number is dialled on the canvas; header, prompt and feedback box follow each press", async () => {
    await withBrowser({ initScript: recordStates }, async (page) => {
      await openGame(page);
      await startGame(page);
      let v = await view(page);
      assert.equal(v.left, "단계 1\n문항 1 / 3");
      assert.equal(v.center, TEXT.center);
      assert.equal(v.right, "0 / 12");
      assert.equal(v.toast, "");
      assert.equal(v.blocking, false);
      assert.deepEqual(v.blocks.slice(1).map((b) => b.text), KEYPAD);
      const digits = await numberToDial(page);
      assert.equal(digits.length, 4);
      await shot(page, "03-board-1440x900");

      await clickCell(page, digits[0]);
      await waitForText(page, "toast", TEXT.correct);
      v = await view(page);
      assert.equal(v.right, "1 / 12");
      assert.equal(v.blocks[0].text, `누른 번호\n${digits[0]} ● ● ●`, "the number is hidden after the first press");
      assert.equal(await page.getAttribute("#toast", "class"), "success", "the game's table gives the tone");
      await shot(page, "04-toast-correct");

      // "*" is never a digit of the number.
      await clickCell(page, "*");
      await waitForText(page, "toast", TEXT.wrong);
      v = await view(page);
      assert.equal(v.right, "1 / 12", "a wrong press does not count");
      assert.match(await page.getAttribute("#toast", "class"), /error/);
      await shot(page, "05-toast-wrong");

      // The page keeps the message 3 s from the press (the game's own box lasts 30 frames).
      await page.waitForFunction(() => document.getElementById("toast").hidden, null, { timeout: 6000 });

      // A press between two cells does nothing: the game takes it in and hands the page no
      // new record.
      const one = (await page.locator("#blocks .block:nth-child(2)").boundingBox());
      const records = await page.evaluate(() => window.__states.length);
      await page.mouse.click(one.x + one.width + 3, one.y + one.height / 2);
      await gameFrames(page, 3);
      assert.equal(await page.evaluate(() => window.__states.length), records, "no new state record");
      assert.equal((await view(page)).toast, "");

      for (let i = 1; i < digits.length; i++) {
        await clickCell(page, digits[i]);
        await waitForText(page, "hud-right", `${i + 1} / 12`);
      }
      await waitForText(page, "toast", TEXT.done);
      assert.equal(await page.getAttribute("#toast", "class"), "success");
      await shot(page, "06-number-done");
      await page.waitForFunction(() => document.getElementById("hud-left").textContent === "단계 1\n문항 2 / 3", null, { timeout: 5000 });
      v = await view(page);
      assert.match(v.blocks[0].text, /^이 번호로 걸어 주세요\n[0-9]{4}$/, "the next number is shown");
      assert.equal(v.right, "4 / 12");
    });
  });

  test("a double click on the start button starts one game and presses no key on its board", async () => {
    await withBrowser({ initScript: recordStates }, async (page) => {
      await openGame(page);
      const button = await page.locator("#start-button").boundingBox();
      const x = button.x + button.width / 2;
      const y = button.y + button.height / 2;
      // A real double click: down and up twice, the second counted as the second click; by
      // then the board may already lie under the pointer (its key 5 or so).
      await page.mouse.click(x, y);
      await page.waitForTimeout(90);
      await page.mouse.click(x, y, { clickCount: 2 });
      await page.waitForFunction(() => !document.getElementById("hud").hidden, null, { timeout: 10000 });
      await gameFrames(page, 6);
      const v = await view(page);
      assert.equal(v.toast, "", "the second click was a press on the board");
      assert.equal(v.right, "0 / 12");
      assert.equal(v.left, "단계 1\n문항 1 / 3");
      assert.match(v.blocks[0].text, /^이 번호로 걸어 주세요\n[0-9]{4}$/, "the number is still shown");
      // A press in the normal flow, well after the board opened, counts.
      await page.waitForTimeout(350);
      await clickCell(page, "*");
      await waitForText(page, "toast", TEXT.wrong);
    });
  });

  test("a finished level shows its dialog, whose buttons go on to the next level and back to the menu", async () => {
    await withBrowser({}, async (page) => {
      await openGame(page);
      await startGame(page);
      await playLevel(page, 12);
      let v = await view(page);
      assert.deepEqual([v.kicker, v.title, v.lines, v.primary, v.secondary],
        ["ROUND CLEAR", "단계를 마쳤습니다", "이번 단계에서 찾은 낱말 12 / 12", "다음 단계", "메인으로"]);
      assert.equal(v.hud, false);
      assert.equal(v.blocks.length, 0);
      assert.equal(v.blocking, true);
      await shot(page, "07-level-complete");

      await page.click("#modal-primary");
      await page.waitForFunction(() => document.getElementById("hud-left").textContent === "단계 2\n문항 1 / 3");
      await pastPressGuard();
      v = await view(page);
      assert.equal(v.modal, false);
      assert.equal(v.right, "0 / 12");
      assert.equal(await page.evaluate(() => document.activeElement.id), "canvas", "the game took the keyboard back");
      assert.deepEqual(await sessionRows(page), [], "the session goes on");

      await clickCell(page, "#"); // one wrong press on the way
      await waitForText(page, "toast", TEXT.wrong);
      await playLevel(page, 12);
      await page.click("#modal-secondary");
      await waitForMenu(page);
      await shot(page, "08-menu-after-level");
      const rows = await sessionRows(page);
      assert.equal(rows.length, 1);
      assert.equal(rows[0].status, "stopped");
      assert.equal(rows[0].correct_actions, "24");
      assert.equal(rows[0].wrong_actions, "1");
      assert.equal(rows[0].score, "24");
    });
  });

  test("Escape leaves a game; the rows survive a reload, also one whose session the reload ended", async () => {
    // A closing tab does not wait for IndexedDB's asynchronous writes; here they never land.
    const initScript = () => {
      window.addEventListener("pagehide", () => {
        IDBObjectStore.prototype.put = () => {
          throw new Error("the tab is gone");
        };
      });
    };
    await withBrowser({ initScript }, async (page) => {
      await openGame(page);
      await startGame(page);
      const digits = await numberToDial(page);
      await clickCell(page, digits[0]);
      await waitForText(page, "hud-right", "1 / 12");
      await page.keyboard.press("Escape");
      await waitForMenu(page);
      assert.deepEqual((await sessionRows(page)).map((r) => [r.status, r.correct_actions]), [["stopped", "1"]]);

      // A session running when the tab reloads is written as it goes. (Space starts it: the
      // keys reach the game on the menu.)
      await page.keyboard.press("Space");
      await page.waitForFunction(() => !document.getElementById("hud").hidden);
      await pastPressGuard();
      const next = await numberToDial(page);
      await clickCell(page, next[0]);
      await waitForText(page, "hud-right", "1 / 12");
      await clickCell(page, next[1]);
      await waitForText(page, "hud-right", "2 / 12");
      await page.reload();
      await waitForMenu(page);
      let rows = await sessionRows(page);
      assert.deepEqual(rows.map((r) => [r.status, r.correct_actions]), [["stopped", "1"], ["stopped", "2"]]);
      await shot(page, "09-menu-after-reload");

      // The rows are in IndexedDB itself, not only in the copy put aside at the reload.
      await page.evaluate(() => window.localStorage.clear());
      await page.reload();
      await waitForMenu(page);
      rows = await sessionRows(page);
      assert.equal(rows.length, 2);

      // The menu's download button hands out the same file.
      const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-button")]);
      assert.equal(download.suggestedFilename(), "orvel_73_romika_sessions.csv");
      const downloaded = fs.readFileSync(await download.path(), "utf8");
      assert.deepEqual(parseCsv(downloaded), rows);
      assert.match(downloaded, /^game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score\r\n/);
      assert.equal(await page.textContent("#menu-status"), "기록 파일을 내려받았습니다.");
    });
  });

  test("without any session the download button says so", async () => {
    await withBrowser({}, async (page) => {
      await openGame(page);
      await page.click("#download-button");
      // The rows are read from the browser's storage first, so the answer comes a moment later.
      await waitForText(page, "menu-status", "아직 저장된 기록이 없습니다.");
      assert.equal(await page.textContent("#menu-status"), "아직 저장된 기록이 없습니다.");
    });
  });

  test("at every window size the board's texts sit on their cells of the scaled canvas", async () => {
    await withBrowser({ initScript: recordStates }, async (page) => {
      await openGame(page);
      await startGame(page);
      for (const [width, height] of [[1440, 900], [800, 1000], [1920, 1080], [1000, 500]]) {
        // The game turns its screen with the window; the page then places the texts anew.
        await resizeTo(page, width, height);
        const upright = height > width;
        const record = await lastRecord(page);
        const logical = await page.evaluate(() => [document.getElementById("canvas").width,
          document.getElementById("canvas").height]);
        if (!upright) {
          assert.deepEqual(logical, [1440, 900], "a wide window keeps 1440 x 900");
        }
        const v = await view(page);
        const s = v.canvas.width / logical[0];
        assert.ok(Math.abs(v.canvas.height - logical[1] * s) < 1, "the canvas keeps the game's shape");
        assert.ok(Math.abs(s - Math.min(width / logical[0], height / logical[1])) < 0.002, "as large as fits");
        assert.ok(v.canvas.left >= -0.5 && v.canvas.left + v.canvas.width <= width + 0.5, "the canvas fits the window");
        assert.ok(v.canvas.top >= -0.5 && v.canvas.top + v.canvas.height <= height + 0.5);
        assert.equal(v.blocks.length, 13);
        assert.equal(record.contentBlocks.length, 13);
        v.blocks.forEach((b, i) => {
          const { x, y, w, h } = record.contentBlocks[i];
          const want = { left: v.canvas.left + x * s, top: v.canvas.top + y * s, width: w * s, height: h * s };
          for (const k of Object.keys(want)) {
            assert.ok(Math.abs(b.rect[k] - want[k]) < 1, `block ${i} ${k} at ${width}x${height}: ${b.rect[k]} vs ${want[k]}`);
          }
        });
        // The label's ink is centred on its cell.
        const centres = await page.evaluate(() =>
          [...document.querySelectorAll("#blocks .block")].slice(1).map((b) => {
            const range = document.createRange();
            range.selectNodeContents(b);
            const r = range.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
          })
        );
        centres.forEach(([cx, cy], i) => {
          const { x, y, w, h } = record.contentBlocks[i + 1];
          assert.ok(Math.abs(cx - (v.canvas.left + (x + w / 2) * s)) < 2, `label ${KEYPAD[i]} centred across`);
          assert.ok(Math.abs(cy - (v.canvas.top + (y + h / 2) * s)) < 4 * s + 2, `label ${KEYPAD[i]} centred down`);
        });
        await shot(page, `10-board-${width}x${height}`);
      }

      // On the upright window a click at a cell still dials that key.
      await resizeTo(page, 800, 1000);
      const digits = await numberToDial(page);
      await clickCell(page, digits[0]);
      await waitForText(page, "toast", TEXT.correct);
      await shot(page, "11-toast-800x1000");
    });
  });

  test("a touch is one press, placed through the page's canvas metrics", async () => {
    await withBrowser({ hasTouch: true, viewport: { width: 900, height: 700 }, initScript: recordStates }, async (page) => {
      await openGame(page);
      await page.tap("#start-button");
      await page.waitForFunction(() => !document.getElementById("hud").hidden);
      await pastPressGuard();
      const digits = await numberToDial(page);
      const c = await cellCentre(page, digits[0]);
      await page.touchscreen.tap(c.x, c.y);
      await waitForText(page, "toast", TEXT.correct);
      // Whatever else the tap sent has reached the game within these frames.
      await gameFrames(page, 5);
      const v = await view(page);
      assert.equal(v.right, "1 / 12", "the touch counted once");
      assert.equal(v.toast, TEXT.correct);
      const metrics = await page.evaluate(() => window.__veltoCanvasMetrics);
      for (const k of ["left", "top", "width", "height", "clientX", "clientY", "viewportWidth", "viewportHeight"]) {
        assert.equal(typeof metrics[k], "number", k);
      }
      assert.equal(metrics.viewportWidth, 900);
    });
  });

  test("a missing, failing, odd or replaced page bridge leaves the game running", async () => {
    await withBrowser({}, async (page) => {
      await openGame(page);
      await startGame(page);
      const digits = await numberToDial(page);
      // The game reads the canvas metrics every frame, bridge or none: each page below counts
      // those reads, so that a press is known to be taken in before the page changes again.
      const framesPass = async (n) => {
        const start = await page.evaluate(() => window.__reads);
        await page.waitForFunction(([s, k]) => window.__reads >= s + k, [start, n], { timeout: 10000 });
      };
      await page.evaluate(() => {
        window.__pageBridge = window.__veltoGameUi;
        delete window.__veltoGameUi;
        window.__reads = 0;
        const odd = { left: "x", width: NaN, height: Infinity };
        Object.defineProperty(window, "__veltoCanvasMetrics", { configurable: true, get() { window.__reads += 1; return odd; } });
      });
      await clickCell(page, digits[0]);
      await framesPass(3);
      await page.evaluate(() => {
        const fail = () => {
          throw new Error("broken page");
        };
        window.__veltoGameUi = { setState: fail, consumeAction: fail, focusCanvas: fail };
        Object.defineProperty(window, "__veltoCanvasMetrics", { configurable: true, get() { window.__reads += 1; return null; } });
      });
      await clickCell(page, digits[1]);
      await framesPass(3);
      await page.evaluate(() => {
        const throwingText = { toString() { throw new Error("no text"); } };
        const answers = [throwingText, 42, true, Symbol("odd"), {}];
        window.__veltoGameUi = { setState: 5, consumeAction: () => answers.shift(), focusCanvas: null };
        Object.defineProperty(window, "__veltoCanvasMetrics", { configurable: true, get() { window.__reads += 1; throw new Error("no metrics"); } });
      });
      await clickCell(page, digits[2]);
      // Every odd answer taken, one a frame.
      await framesPass(8);
      // The page's own bridge again: the next changed state reaches it.
      await page.evaluate(() => {
        Object.defineProperty(window, "__veltoCanvasMetrics", { configurable: true, writable: true, value: {} });
        window.__veltoGameUi = window.__pageBridge;
      });
      await clickCell(page, digits[3]);
      await waitForText(page, "hud-right", "4 / 12");
      await waitForText(page, "toast", TEXT.done);
    });
  });

  test("a bridge published late, after lookups that threw, gets the whole state at once", async () => {
    const initScript = () => {
      // The page's script publishes into a drawer; until released, reading the bridge throws
      // (each lookup counted).
      window.__lookups = 0;
      Object.defineProperty(window, "__veltoGameUi", {
        configurable: true,
        get() {
          window.__lookups += 1;
          throw new Error("not yet");
        },
        set(v) {
          window.__heldBridge = v;
        }
      });
    };
    await withBrowser({ initScript }, async (page) => {
      await page.goto(baseUrl);
      await page.waitForFunction(() => window.Module && window.Module.calledRun === true, null, { timeout: 30000 });
      // The game has looked for the bridge over many frames.
      await page.waitForFunction(() => window.__lookups >= 30, null, { timeout: 10000 });
      // The page's title screen is there from the first paint, but nothing of the game.
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains("running")), false,
        "no record without a bridge");
      assert.equal(await page.textContent("#menu-status"), "불러오는 중입니다…");
      assert.equal(await page.isVisible("#canvas"), false, "the canvas waits for the game's screen");
      await page.evaluate(() => {
        Object.defineProperty(window, "__veltoGameUi", { configurable: true, writable: true, value: window.__heldBridge });
      });
      await waitForMenu(page);
      await startGame(page);
      assert.equal((await view(page)).right, "0 / 12");
    });
  });

  test("an unchanged frame is not copied to the canvas again", async () => {
    const initScript = () => {
      window.__copies = 0;
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        window.__copies += 1;
        return put.apply(this, args);
      };
    };
    await withBrowser({ initScript: [recordStates, initScript] }, async (page) => {
      await openGame(page);
      await startGame(page);
      await gameFrames(page, 10); // the board drawn
      // A wrong key: its feedback box (drawn by the page) stands 29 frames over a canvas that
      // does not change. The frame of the press and the one taking the box away are copied
      // (what they show changed); the 27 frames between are not.
      const digits = await numberToDial(page);
      const start = await page.evaluate(() => [window.__copies, window.__frames]);
      await clickCell(page, KEYPAD.find((k) => k !== digits[0]));
      await waitForText(page, "toast", TEXT.wrong);
      await page.waitForFunction(() => document.getElementById("toast").hidden, null, { timeout: 3000 });
      const [copies, frames] = await page.evaluate(() => [window.__copies, window.__frames]);
      assert.ok(frames - start[1] >= 29, `the box's frames ran (${frames - start[1]})`);
      assert.ok(copies - start[0] <= 2, `the still canvas was copied ${copies - start[0]} times in ${frames - start[1]} frames`);
      // Moving the focus ring changes the canvas: that frame is shown.
      await page.keyboard.press("ArrowRight");
      await page.waitForFunction((n) => window.__copies > n, copies, { timeout: 3000 });
    });
  });
});
