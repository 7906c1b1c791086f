// The records reader as the page runs it: the game's own C++ reader, built into
// romika_web.wasm, gives for every file of tests/fixtures/records exactly the values of
// expected.json (the native build is held to the same in tests/log_records_test.cpp and
// tests/web_records_json_test.cpp), also for the 100,000-row text handed over as the page
// hands over its own; and the dialog's view is laid out from them with texts only.
//
//   node --test records.test.mjs        (scripts/test-web.sh builds the site first)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve, waitForMenu, withBrowser } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const FIXTURES = path.join(REPO, "tests/fixtures/records");
const expected = JSON.parse(fs.readFileSync(path.join(FIXTURES, "expected.json"), "utf8"));

let server;
let baseUrl;

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, "romika_web.wasm")), `no built site in ${SITE}: build it first`);
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
});

after(() => new Promise((resolve) => server.close(resolve)));

function pad(n, w = 2) { return String(n).padStart(w, "0"); }

// Local seconds of a stamp, and back: the file's clock, every day 86,400 seconds.
function seconds(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})$/.exec(text);
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]) / 1000;
}

function stampText(t) {
  const d = new Date(t * 1000);
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}T` +
    `${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;
}

// The generated files of expected.json: see its "_about".
function generated(spec) {
  const parts = ["game,status,started_at,ended_at,duration_seconds,language,levels_cleared," +
    "correct_actions,wrong_actions,hints_used,restarts,score\r\n"];
  const lastEnd = seconds(spec.last_end);
  for (let i = 0; i < spec.rows; i++) {
    const end = lastEnd - (spec.rows - 1 - i) * spec.spacing_seconds;
    const duration = 60 + (i * 37) % 1200;
    const levels = i % 21;
    let right = (i * 13) % 400;
    let wrong = (i * 5) % 23;
    if (i % 100 === 99) right = wrong = 0;
    parts.push(`orvel_73_romika,${levels === 20 ? "completed" : "stopped"},${stampText(end - duration)},` +
      `${stampText(end)},${duration},ko,${levels},${right},${wrong},0,0,${right}\r\n`);
  }
  for (const then of spec.then || []) {
    parts.push(then.line.repeat(then.times ?? 1));
  }
  return Buffer.from(parts.join(""), "utf8");
}

function bytesOf(c) {
  return c.file ? fs.readFileSync(path.join(FIXTURES, c.file)) : generated(c.generate);
}

// Only the members expected.json names.
function asExpected(view, e) {
  return Object.fromEntries(Object.keys(e).map((k) => [k, view[k]]));
}

async function openSite(page) {
  await page.goto(baseUrl);
  await waitForMenu(page); // the game, and so its reader, has loaded
}

describe("the game's records reader in the page", { timeout: 300000 }, () => {
  test("every fixture, as the file's bytes and as the page's text, gives the figures the native reader gives", async () => {
    await withBrowser({}, async (page) => {
      await openSite(page);
      for (const c of expected.cases) {
        const bytes = bytesOf(c);
        const got = await page.evaluate(([b64, now]) => {
          const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
          // The page's own path: the CSV as a string, which the reader gets as UTF-8.
          const text = new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes);
          return [window.RomikaRecords.read(bytes, now), window.RomikaRecords.read(text, now)];
        }, [bytes.toString("base64"), expected.now]);
        for (const view of got) {
          assert.deepEqual(asExpected(view, c.expect), c.expect, c.name);
        }
      }
    });
  });

  test("the dialog's view of the 100,000-row file: summary, table and chart from the reader's texts", async () => {
    const c = expected.cases.find((x) => x.name === "many_rows");
    await withBrowser({}, async (page) => {
      await openSite(page);
      const shown = await page.evaluate(([text, now]) => {
        const box = document.createElement("div");
        const view = window.RomikaRecords.render(box, text, now);
        const svg = box.querySelector("svg.records-chart");
        return {
          sessions: view.sessions,
          summary: [...box.querySelectorAll(".records-summary li")].map((li) => li.textContent),
          head: [...box.querySelectorAll(".records-table thead th")].map((th) => th.textContent),
          rows: [...box.querySelectorAll(".records-table tbody tr")].map((tr) =>
            [...tr.querySelectorAll("td")].map((td) => td.textContent)),
          bars: svg.querySelectorAll("rect.bar").length,
          points: svg.querySelectorAll("circle.point").length,
          headings: [...svg.querySelectorAll("text.heading")].map((t) => t.textContent),
          ticks: [...svg.querySelectorAll("text.tick")].map((t) => t.textContent),
          dates: [...svg.querySelectorAll("text.date")].map((t) => t.textContent),
          title: svg.querySelector("title").textContent,
          notes: [...box.querySelectorAll(".records-note")].map((p) => p.textContent)
        };
      }, [generated(c.generate).toString("utf8"), expected.now]);
      assert.equal(shown.sessions, c.expect.sessions);
      assert.deepEqual(shown.summary, c.expect.summary);
      assert.deepEqual(shown.head, ["날짜·시각", "결과", "단계", "맞음", "틀림", "정답률", "시간"]);
      assert.deepEqual(shown.rows, c.expect.latest);
      assert.equal(shown.bars, c.expect.chart.filter((p) => p.levels > 0).length);
      assert.equal(shown.points, c.expect.chart.length);
      // Each chart its own heading and axis; the dates of the sessions the reader names, as
      // far as they keep apart (the newest always).
      assert.deepEqual(shown.headings, ["마친 단계", "정답률"]);
      assert.deepEqual(shown.ticks, ["0", "10", "20", "0%", "50%", "100%"]);
      const dates = c.expect.chart_labels.map((i) => c.expect.chart[i].date);
      assert.ok(shown.dates.length >= 1 && shown.dates.every((d) => dates.includes(d)), shown.dates.join());
      assert.equal(shown.dates[0], c.expect.chart.at(-1).date);
      assert.equal(shown.title, "최근 30번의 마친 단계와 정답률");
      assert.deepEqual(shown.notes, c.expect.notes);
    });
  });

  test("sessions across years: the table names each other year above its sessions, each chart has its own scale, the dates their years", async () => {
    const c = expected.cases.find((x) => x.name === "across_years");
    await withBrowser({}, async (page) => {
      await openSite(page);
      const shown = await page.evaluate(([text, now]) => {
        const box = document.createElement("div");
        document.body.appendChild(box); // laid out, so that the marks' boxes can be read
        window.RomikaRecords.render(box, text, now);
        const svg = box.querySelector("svg.records-chart");
        // A plot's top and bottom: its lines at full and at 0.
        const plot = (name) => {
          const ys = [...svg.querySelectorAll(`g.${name}-plot line`)].map((l) => Number(l.getAttribute("y1")));
          return { top: Math.min(...ys), bottom: Math.max(...ys) };
        };
        const shown = {
          lines: [...box.querySelectorAll(".records-table tbody tr")].map((tr) =>
            tr.classList.contains("records-year") ? tr.textContent
              : [...tr.querySelectorAll("td")].map((td) => td.textContent)),
          groups: box.querySelectorAll(".records-table tbody").length,
          levels: plot("levels"),
          share: plot("share"),
          bars: [...svg.querySelectorAll("rect.bar")].map((r) =>
            ({ y: Number(r.getAttribute("y")), h: Number(r.getAttribute("height")) })),
          points: [...svg.querySelectorAll("circle.point")].map((p) => Number(p.getAttribute("cy"))),
          dates: [...svg.querySelectorAll("text.date")].map((t) => t.textContent),
          notes: [...box.querySelectorAll(".records-note")].map((p) => p.textContent)
        };
        box.remove();
        return shown;
      }, [bytesOf(c).toString("utf8"), expected.now]);
      const [now, last, older] = c.expect.latest;
      assert.deepEqual(shown.lines, [now, "2025년", last, "2024년", older]);
      assert.equal(shown.groups, 3, "a body for each year");
      // The plots one above the other; a bar's height is its levels out of 20 in the upper
      // one, a point's height its share in the lower one: 20 levels and 98 % are not level.
      assert.ok(shown.levels.bottom < shown.share.top, JSON.stringify(shown));
      const levelsH = shown.levels.bottom - shown.levels.top;
      const shareH = shown.share.bottom - shown.share.top;
      assert.deepEqual(shown.bars.map((b) => Math.round(b.h / levelsH * 20)), c.expect.chart.map((p) => p.levels));
      for (const b of shown.bars) {
        assert.ok(Math.abs(b.y + b.h - shown.levels.bottom) < 0.01, "a bar stands on its axis");
      }
      assert.deepEqual(shown.points.map((y) => Math.round((shown.share.bottom - y) / shareH * 100)),
        c.expect.chart.map((p) => p.share));
      // Three sessions in the three rightmost slots: their dates would run into each other,
      // and only the newest's is shown (the table has them all).
      assert.deepEqual(shown.dates, ["3월 9일"]);
      assert.deepEqual(shown.notes, c.expect.notes);

      // Forty sessions eight days apart: the oldest and the middle session's dates are in
      // last year, which the axis says under them.
      const dates = await page.evaluate(([text, now]) => {
        const box = document.createElement("div");
        const view = window.RomikaRecords.render(box, text, now);
        return {
          shown: [...box.querySelectorAll("svg.records-chart text.date")].map((t) => t.textContent),
          named: view.chart_labels.map((i) => [view.chart[i].date, view.chart[i].year])
        };
      }, [generated({ rows: 40, spacing_seconds: 8 * 86400, last_end: "2026-03-10T14:00:00" }).toString("utf8"),
        expected.now]);
      assert.deepEqual(dates.named, [["3월 10일", ""], ["7월 21일", "2025년"], ["11월 10일", "2025년"]]);
      assert.deepEqual(dates.shown, ["3월 10일", "7월 21일", "2025년", "11월 10일", "2025년"]);
    });
  });

  test("no session: the reader's one line and its notes; a file filled by another game says what was not read", async () => {
    const cases = ["empty", "torn_long_line", "week_boundary"].map((n) => expected.cases.find((x) => x.name === n));
    await withBrowser({}, async (page) => {
      await openSite(page);
      for (const c of cases) {
        const shown = await page.evaluate(([text, now]) => {
          const box = document.createElement("div");
          box.appendChild(document.createElement("p")); // what was there before goes
          window.RomikaRecords.render(box, text, now);
          return {
            children: box.children.length,
            empty: [...box.querySelectorAll(".records-empty")].map((p) => p.textContent),
            tables: box.querySelectorAll("table").length,
            notes: [...box.querySelectorAll(".records-note")].map((p) => p.textContent)
          };
        }, [bytesOf(c).toString("utf8"), expected.now]);
        assert.equal(shown.children, 1, c.name);
        assert.deepEqual(shown.empty, c.expect.message ? [c.expect.message] : [], c.name);
        assert.equal(shown.tables, c.expect.sessions > 0 ? 1 : 0, c.name);
        assert.deepEqual(shown.notes, c.expect.notes, c.name);
      }
    });
  });
});
