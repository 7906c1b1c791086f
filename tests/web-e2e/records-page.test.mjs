// The page's records dialog in headless Chromium, after real sessions: its table, its fit in
// the window, its keys, and the print style that puts it alone on one A4 page.
//
//   node --test records-page.test.mjs      (scripts/test-web.sh builds the site first)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { keyboardBackOnCanvas, playSession, serve, waitForMenu, withBrowser, pastPressGuard } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const ARTIFACTS = path.resolve(process.env.ROMIKA_WEB_ARTIFACTS || path.join(REPO, "build/web-artifacts"));

let server;
let baseUrl;

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, "records.js")), `records.js missing in ${SITE}: build the site first`);
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
});

after(() => new Promise((resolve) => server.close(resolve)));

// The records dialog as shown: whether it is open, its box, its table's cells and its lines.
function dialog(page) {
  return page.evaluate(() => {
    const d = document.getElementById("records-dialog");
    const box = (n) => {
      const r = n.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return {
      open: d.open,
      box: box(d),
      rows: [...d.querySelectorAll(".records-table tbody tr")].map((tr) =>
        [...tr.querySelectorAll("td")].map((td) => td.textContent)),
      summary: [...d.querySelectorAll(".records-summary li")].map((li) => li.textContent),
      points: d.querySelectorAll("svg.records-chart circle.point").length,
      buttons: [...d.querySelectorAll("button")].map(box),
      focusInside: d.contains(document.activeElement),
      // The table whole, without scrolling sideways.
      tableFits: (() => {
        const b = d.querySelector(".records-table-box");
        return b.scrollWidth <= b.clientWidth + 1;
      })(),
      // The smallest text, in CSS pixels: the page's, and the chart's at the size it is shown.
      smallestText: Math.min(
        ...[...d.querySelectorAll(".records *")].filter((n) => !(n instanceof SVGElement) && n.textContent.trim() !== "")
          .map((n) => parseFloat(getComputedStyle(n).fontSize)),
        ...[...d.querySelectorAll("svg.records-chart text")].map((t) => {
          const chart = t.ownerSVGElement;
          return parseFloat(getComputedStyle(t).fontSize) * chart.getBoundingClientRect().width / chart.viewBox.baseVal.width;
        })),
      // The window's smallest text size (in rem, of the reader's default font size).
      textMin: (() => {
        const root = getComputedStyle(document.documentElement);
        const v = root.getPropertyValue("--text-min").trim();
        return parseFloat(v) * (v.endsWith("rem") ? parseFloat(root.fontSize) : 1);
      })(),
      viewport: { width: window.innerWidth, height: window.innerHeight }
    };
  });
}

// A PDF's page count, from its page objects.
function pdfPages(buffer) {
  return (buffer.toString("latin1").match(/\/Type\s*\/Page(?!s)/g) || []).length;
}

const SIZES = [
  { name: "1440x900", viewport: { width: 1440, height: 900 } },
  { name: "390x844", viewport: { width: 390, height: 844 } }
];

describe("records dialog", { timeout: 180000 }, () => {
  for (const size of SIZES) {
    test(`${size.name}: after two sessions the dialog shows both, fits the window and prints alone`, async () => {
      await withBrowser({ viewport: size.viewport }, async (page) => {
        await page.goto(baseUrl);
        await waitForMenu(page);
        await playSession(page, 2, 1);
        await playSession(page, 3, 0);

        await page.click("#records-button");
        await page.waitForFunction(() => document.getElementById("records-dialog").open);
        const d = await dialog(page);
        // Newest first: levels, right, wrong, share right.
        assert.deepEqual(d.rows.map((r) => r.slice(1, 6)), [["중단", "0", "3", "0", "100%"], ["중단", "0", "2", "1", "67%"]]);
        assert.equal(d.summary.length, 3);
        assert.equal(d.points, 2, "both sessions on the chart's share line");
        assert.ok(d.focusInside, "the dialog takes the keyboard");
        assert.ok(d.tableFits, "all seven columns without scrolling sideways");
        assert.ok(d.smallestText >= Math.max(d.textMin, 16), `no text smaller than the window allows: ${d.smallestText}`);
        assert.ok(d.box.left >= 0 && d.box.top >= 0 && d.box.right <= d.viewport.width &&
          d.box.bottom <= d.viewport.height, `the dialog stays on the window: ${JSON.stringify(d.box)}`);
        for (const b of d.buttons) {
          assert.ok(b.height >= 44 && b.width >= 44, `a button large enough for a finger: ${JSON.stringify(b)}`);
        }
        await page.screenshot({ path: path.join(ARTIFACTS, `records-dialog-${size.name}.png`) });

        // The print button prints; the print style shows the dialog alone on one A4 page.
        await page.evaluate(() => {
          window.__printed = 0;
          window.print = () => {
            window.__printed += 1;
          };
        });
        await page.click("#records-print");
        assert.equal(await page.evaluate(() => window.__printed), 1);
        await page.emulateMedia({ media: "print" });
        const printed = await page.evaluate(() => {
          const shown = (n) => {
            const s = getComputedStyle(n);
            const r = n.getBoundingClientRect();
            return s.display !== "none" && s.visibility !== "hidden" && r.width > 0 && r.height > 0;
          };
          return {
            others: ["canvas", "menu", "menu-title", "start-button", "guide-dialog", "announcer"]
              .filter((id) => shown(document.getElementById(id))),
            table: shown(document.querySelector("#records-dialog .records-table")),
            chart: shown(document.querySelector("#records-dialog svg.records-chart")),
            buttons: [...document.querySelectorAll("#records-dialog button")].filter(shown).length
          };
        });
        assert.deepEqual(printed, { others: [], table: true, chart: true, buttons: 0 });
        const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
        fs.writeFileSync(path.join(ARTIFACTS, `records-print-${size.name}.pdf`), pdf);
        assert.equal(pdfPages(pdf), 1, "the table and the chart on one page");
        await page.emulateMedia({ media: "screen" });

        // The close button closes it and gives the keyboard back to the game.
        await page.click("#records-close");
        assert.equal((await dialog(page)).open, false);
        await keyboardBackOnCanvas(page);
      });
    });
  }

  // Sessions over eight months, into last year, some without a press, as the page's reader
  // gets them: the dialog shown with them at each size.
  const pad = (n) => String(n).padStart(2, "0");
  const stampOf = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T` +
    `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
  function monthsOfSessions(now) {
    const lines = ["game,status,started_at,ended_at,duration_seconds,language,levels_cleared," +
      "correct_actions,wrong_actions,hints_used,restarts,score"];
    for (let i = 0; i < 40; i++) {
      const end = new Date(now.getTime() - (40 - i) * 6 * 86400 * 1000);
      const start = new Date(end.getTime() - 900 * 1000);
      const levels = i % 7 === 3 ? 0 : 1 + (i * 3) % 20;
      const right = levels === 0 ? 0 : 60 + i * 7;
      const wrong = levels === 0 ? 0 : i % 11;
      lines.push(`orvel_73_romika,stopped,${stampOf(start)},${stampOf(end)},900,ko,${levels},${right},${wrong},0,0,${right}`);
    }
    return lines.join("\r\n") + "\r\n";
  }

  for (const size of SIZES) {
    test(`${size.name}: months of sessions into last year: every text of the dialog apart, the table whole`, async () => {
      await withBrowser({ viewport: size.viewport }, async (page) => {
        await page.goto(baseUrl);
        await waitForMenu(page);
        const now = "2026-02-10T12:00:00";
        const shown = await page.evaluate(([csv, now]) => {
          const d = document.getElementById("records-dialog");
          const view = window.RomikaRecords.render(document.getElementById("records-view"), csv, now);
          d.showModal();
          const boxOf = (n) => {
            const r = n.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, text: n.textContent };
          };
          // Every text: the view's lines and cells, and the chart's texts at the size shown.
          const texts = [...d.querySelectorAll(".records-title, .records-summary li, .records-table th, " +
            ".records-table td, .records-note, svg.records-chart text")].map(boxOf);
          const b = d.querySelector(".records-table-box");
          const chart = d.querySelector("svg.records-chart").getBoundingClientRect();
          return {
            texts,
            years: [...d.querySelectorAll(".records-table .records-year")].map((tr) => tr.textContent),
            dates: [...d.querySelectorAll("svg.records-chart text.date")].map((t) => t.textContent),
            tableFits: b.scrollWidth <= b.clientWidth + 1,
            chart: { left: chart.left, right: chart.right },
            dialog: boxOf(d),
            noPress: view.no_press
          };
        }, [monthsOfSessions(new Date(2026, 1, 10, 12)), now]);
        assert.deepEqual(shown.years, ["2025년"], "last year named once, above its sessions");
        assert.ok(shown.dates.includes("2025년"), `the axis names last year: ${shown.dates}`);
        assert.ok(shown.noPress > 0);
        assert.ok(shown.tableFits, "all seven columns without scrolling sideways");
        assert.ok(shown.chart.left >= shown.dialog.left && shown.chart.right <= shown.dialog.right);
        const apart = (a, b) => a.right <= b.left + 0.5 || b.right <= a.left + 0.5 ||
          a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5;
        for (let i = 0; i < shown.texts.length; i++) {
          for (let j = i + 1; j < shown.texts.length; j++) {
            const [a, b] = [shown.texts[i], shown.texts[j]];
            assert.ok(apart(a, b), `"${a.text}" ${JSON.stringify(a)} and "${b.text}" ${JSON.stringify(b)} overlap`);
          }
        }
        await page.screenshot({ path: path.join(ARTIFACTS, `records-dialog-months-${size.name}.png`) });
        // A full table with its year line and both charts still print on one page.
        await page.emulateMedia({ media: "print" });
        const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
        fs.writeFileSync(path.join(ARTIFACTS, `records-print-months-${size.name}.pdf`), pdf);
        assert.equal(pdfPages(pdf), 1, "the table and the charts on one page");
      });
    });
  }

  test("R on the menu opens the records and Escape closes them; R during a game does not", async () => {
    // The records dialog first asks for the session file, at once as R is handled: those
    // requests are counted, and every R the page has handled (counted in a task after the
    // key's event, when every handler of it has run).
    const initScript = () => {
      window.__keysHandled = 0;
      window.__fileRequests = 0;
      window.addEventListener("keydown", (e) => {
        if (e.key === "r") {
          setTimeout(() => {
            window.__keysHandled += 1;
          }, 0);
        }
      }, true);
      let sessions;
      Object.defineProperty(window, "romikaSessions", {
        configurable: true,
        get() {
          return sessions;
        },
        set(value) {
          const csv = value.csv;
          value.csv = () => {
            window.__fileRequests += 1;
            return csv();
          };
          sessions = value;
        }
      });
    };
    await withBrowser({ initScript }, async (page) => {
      await page.goto(baseUrl);
      await waitForMenu(page);
      await page.focus("#canvas");
      await page.keyboard.press("r");
      await page.waitForFunction(() => document.getElementById("records-dialog").open);
      assert.equal(await page.textContent("#records-view .records-empty"),
        "아직 기록이 없습니다. 처음 화면을 눌러 시작하세요.");
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.getElementById("records-dialog").open);
      await keyboardBackOnCanvas(page);
      assert.equal(await page.isVisible("#menu"), true, "Escape on the dialog does not reach the game");

      assert.equal(await page.evaluate(() => window.__fileRequests), 1, "R on the menu asked for the file");

      await page.click("#start-button");
      await page.waitForFunction(() => !document.getElementById("hud").hidden);
      await pastPressGuard();
      await page.focus("#canvas");
      await page.keyboard.press("r");
      await page.waitForFunction(() => window.__keysHandled === 2, null, { timeout: 5000 });
      assert.equal(await page.evaluate(() => window.__fileRequests), 1, "R during a game asks for nothing");
      assert.equal(await page.evaluate(() => document.getElementById("records-dialog").open), false);
    });
  });
});
