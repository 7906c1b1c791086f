// web/records.js in node: the fixture files of tests/fixtures/records give exactly the figures
// of expected.json, the same the game's own reader is held to (tests/log_records_test.cpp), and
// render() builds the view from them with texts only.
//
//   node --test records.test.mjs        (no browser or built site needed)
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { fileURLToPath } from "node:url";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const FIXTURES = path.join(REPO, "tests/fixtures/records");
const expected = JSON.parse(fs.readFileSync(path.join(FIXTURES, "expected.json"), "utf8"));

// A DOM double with what render() uses: elements, attributes, textContent, children.
class Node {
  constructor(tag, ns) {
    this.tagName = tag;
    this.namespaceURI = ns || null;
    this.children = [];
    this.attributes = {};
    this.className = "";
    this._text = "";
  }
  get firstChild() { return this.children[0] || null; }
  appendChild(child) { this.children.push(child); return child; }
  removeChild(child) { this.children.splice(this.children.indexOf(child), 1); return child; }
  setAttribute(k, v) { this.attributes[k] = v; }
  set textContent(v) { this.children = []; this._text = String(v); }
  get textContent() { return this._text + this.children.map((c) => c.textContent).join(""); }
  find(pred, out = []) {
    if (pred(this)) out.push(this);
    this.children.forEach((c) => c.find(pred, out));
    return out;
  }
}

function loadRecords() {
  const sandbox = {
    TextEncoder, TextDecoder, Uint8Array, Date,
    document: {
      createElement: (tag) => new Node(tag),
      createElementNS: (ns, tag) => new Node(tag, ns)
    }
  };
  sandbox.window = sandbox;
  vm.createContext(sandbox);
  vm.runInContext(fs.readFileSync(path.join(REPO, "web/records.js"), "utf8"), sandbox, { filename: "records.js" });
  return sandbox.RomikaRecords;
}

const R = loadRecords();

function pad(n, w = 2) { return String(n).padStart(w, "0"); }

function stampText(t) {
  const d = new Date(t * 1000); // the file's clock counted as UTC here: no zone is applied
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}T` +
    `${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;
}

// The generated files of expected.json: see its "_about".
function generated(spec) {
  const header = "game,status,started_at,ended_at,duration_seconds,language,levels_cleared," +
    "correct_actions,wrong_actions,hints_used,restarts,score\r\n";
  const lastEnd = R.parseStamp(spec.last_end);
  const parts = [header];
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
  return parts.join("");
}

function textOf(c) {
  return c.file ? fs.readFileSync(path.join(FIXTURES, c.file)) : generated(c.generate);
}

function figuresAsExpected(f) {
  return {
    sessions: f.sessions,
    damaged: f.damaged,
    week_sessions: f.weekSessions,
    week_seconds: f.weekSeconds,
    best_level: f.bestLevel,
    recent_right: f.recentRight,
    recent_wrong: f.recentWrong,
    recent_share: f.recentShare,
    summary: R.summaryLines(f),
    damaged_line: R.damagedLine(f.damaged),
    latest: f.latest.map((r) => R.tableCells(r)),
    chart: f.chart.map((r) => ({ levels: r.levelsCleared, share: R.sharePercent(r.right, r.wrong) }))
  };
}

describe("records.js figures", () => {
  for (const c of expected.cases) {
    test(`${c.name} gives the figures the game gives`, () => {
      const input = textOf(c);
      // As bytes (the page's file) and as text (a download read back) alike.
      for (const csv of [input, typeof input === "string" ? input : new TextDecoder().decode(input)]) {
        const f = R.figures(R.parse(csv), expected.now);
        assert.deepEqual(JSON.parse(JSON.stringify(figuresAsExpected(f))), c.expect);
      }
    });
  }

  test("now as a Date is the player's local wall clock", () => {
    const now = new Date(2026, 2, 10, 15, 0, 0); // local time, as the file writes it
    const csv = fs.readFileSync(path.join(FIXTURES, "week_boundary.csv"));
    const c = expected.cases.find((x) => x.name === "week_boundary");
    assert.equal(R.figures(R.parse(csv), now).weekSessions, c.expect.week_sessions);
  });
});

describe("records.js view", () => {
  test("render fills the element with the summary, the table and the chart", () => {
    const c = expected.cases.find((x) => x.name === "many_rows");
    const container = new Node("div");
    container.appendChild(new Node("p")); // what was there before goes
    R.render(container, generated(c.generate), expected.now);
    assert.equal(container.children.length, 1);
    const items = container.find((n) => n.tagName === "li").map((n) => n.textContent);
    assert.deepEqual(items, c.expect.summary);
    const rows = container.find((n) => n.tagName === "tr").slice(1);
    assert.deepEqual(rows.map((tr) => tr.children.map((td) => td.textContent)), c.expect.latest);
    const svg = container.find((n) => n.tagName === "svg")[0];
    assert.ok(svg, "an inline SVG chart");
    const bars = svg.find((n) => n.tagName === "rect" && n.attributes.class === "bar");
    const withLevels = c.expect.chart.filter((p) => p.levels > 0).length;
    assert.equal(bars.length, withLevels + 1); // and the legend's mark
    const points = svg.find((n) => n.tagName === "circle");
    assert.equal(points.length, c.expect.chart.filter((p) => p.share !== null).length);
    const labels = svg.find((n) => n.tagName === "text").map((n) => n.textContent);
    for (const label of ["0", "10", "20", "0%", "50%", "100%", "마친 단계", "맞힌 비율", "예전", "최근"]) {
      assert.ok(labels.includes(label), `axis label ${label}`);
    }
  });

  test("no rows: one line saying so, and the damaged lines counted", () => {
    const container = new Node("div");
    R.render(container, fs.readFileSync(path.join(FIXTURES, "empty.csv")), expected.now);
    assert.deepEqual(container.find((n) => n.className === "records-empty").map((n) => n.textContent),
      ["아직 기록이 없습니다. 처음 화면을 눌러 시작하세요."]);
    assert.equal(container.find((n) => n.tagName === "table").length, 0);
    R.render(container, "orvel_73_romika,stopped,broken\r\n", expected.now);
    assert.deepEqual(container.find((n) => n.className === "records-damaged").map((n) => n.textContent),
      ["읽지 못한 줄 1개는 건너뛰었습니다."]);
  });
});
