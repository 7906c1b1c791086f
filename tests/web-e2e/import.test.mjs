// A session file brought into the page from the records dialog's 기록 가져오기 button: the
// desktop game's file (its rows join this browser's, and the download then holds both in the
// order the sessions ended), a download of this same browser (nothing twice), a damaged file
// (its damaged lines counted, nothing else changed), a file that is no session file, and the
// storage failing in the middle of the import (nothing of it written).
//
//   node --test import.test.mjs      (scripts/test-web.sh builds the site first)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseCsv, playSession, serve, sessionText, waitForMenu, withBrowser } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const ARTIFACTS = path.resolve(process.env.ROMIKA_WEB_ARTIFACTS || path.join(REPO, "build/web-artifacts"));

const HEADER = "game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions," +
  "wrong_actions,hints_used,restarts,score";
const FAILED = "기록을 가져오지 못했습니다. 지금까지의 기록은 그대로입니다.";

let server;
let baseUrl;

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, "storage.js")), `storage.js missing in ${SITE}: build the site first`);
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
});

after(() => new Promise((resolve) => server.close(resolve)));

function pad(n) { return String(n).padStart(2, "0"); }

// A local time stamp `hours` before now, as the game writes one (this machine's zone is the
// browser's).
function hoursAgo(hours) {
  const d = new Date(Date.now() - hours * 3600 * 1000);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T` +
    `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

// A row of this game that ended `hours` ago, told apart by its right presses.
function row(hours, right, { language = "ko", status = "stopped" } = {}) {
  return `orvel_73_romika,${status},${hoursAgo(hours + 0.1)},${hoursAgo(hours)},360,${language},2,${right},1,0,0,${right}`;
}

const crlf = (lines) => lines.map((l) => l + "\r\n").join("");

async function open(page) {
  await page.goto(baseUrl);
  await waitForMenu(page);
  await page.waitForFunction(() => window.romikaSessions.state() === "ready");
}

async function openRecords(page) {
  await page.click("#records-button");
  await page.waitForFunction(() => document.getElementById("records-dialog").open);
}

// Picks `text` (a string or a Buffer) as the file to bring in; returns the dialog's report.
async function bringIn(page, text, name = "orvel_73_romika_sessions.csv") {
  await page.evaluate(() => {
    document.getElementById("records-status").textContent = "";
  });
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#records-import")]);
  await chooser.setFiles({ name, mimeType: "text/csv", buffer: Buffer.from(text) });
  await page.waitForFunction(() => {
    const t = document.getElementById("records-status").textContent;
    return t !== "" && t !== "기록을 가져오는 중입니다…";
  });
  return page.textContent("#records-status");
}

async function download(page) {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click("#records-download")]);
  const text = fs.readFileSync(await file.path(), "utf8");
  assert.match(text, /^([^\r\n]+\r\n)+$/);
  assert.equal(text.split(HEADER).length, 2, "the header once");
  return text;
}

const rights = (text) => parseCsv(text).map((r) => Number(r.correct_actions));
const tableRights = (page) => page.evaluate(() =>
  [...document.querySelectorAll("#records-view .records-table tbody tr:not(.records-year)")].map((tr) => Number(tr.children[3].textContent)));

describe("a session file brought in", { timeout: 300000 }, () => {
  test("the desktop's file joins this browser's sessions; its download then, brought in again, adds nothing", async () => {
    await withBrowser({}, async (page) => {
      await open(page);
      await playSession(page, 2, 0);
      await playSession(page, 3, 0);
      await openRecords(page);
      // The desktop's rows: ended before this browser's, not in order in the file (two files
      // merged), one field quoted, another game's row among them, a Windows editor's mark.
      const desktop = "\ufeff" + crlf([HEADER, row(30, 101), row(50, 100, { language: '"ko"' }),
        "orvel_37_hanoi,completed,2026-03-08T09:00:00,2026-03-08T09:10:00,600,ko,5,50,5,0,0,50",
        row(10, 102, { status: "completed" })]);
      assert.equal(await bringIn(page, desktop), "기록 3개를 가져왔습니다.");
      assert.deepEqual(await tableRights(page), [3, 2, 102, 101, 100], "the dialog shows them at once, newest first");
      await page.screenshot({ path: path.join(ARTIFACTS, "records-import-desktop.png") });
      const union = await download(page);
      assert.deepEqual(rights(union), [100, 101, 102, 2, 3], "in the order the sessions ended");
      assert.equal(parseCsv(union)[0].language, "ko", "as the game writes the row");

      // The same file again, and this browser's own download: every row is kept already.
      assert.equal(await bringIn(page, desktop), "이미 있던 기록 3개는 다시 넣지 않았습니다.");
      assert.equal(await bringIn(page, union), "이미 있던 기록 5개는 다시 넣지 않았습니다.");
      assert.equal(await download(page), union);

      // Kept: a reload (a new visit) shows the same, and its sessions follow the rows brought in.
      await page.reload();
      await open(page);
      await playSession(page, 1, 1);
      assert.deepEqual(rights(await sessionText(page)), [100, 101, 102, 2, 3, 1]);
    });
  });

  test("a damaged file: its good new row is added, its damaged lines counted, nothing else changed", async () => {
    await withBrowser({}, async (page) => {
      await open(page);
      await playSession(page, 2, 1);
      const before = await sessionText(page);
      const kept = before.split("\r\n")[1];
      await openRecords(page);
      const damaged = crlf([HEADER, row(20, 55), kept, "orvel_73_romika,stopped,2026-03-09T08:00:00",
        row(21, 56).replace(/T\d\d:/, "T25:"), row(22, 57).replace(",ko,", ',"ko,')]) + row(23, 58).slice(0, 40);
      assert.equal(await bringIn(page, damaged),
        "기록 1개를 가져왔습니다. 이미 있던 기록 1개는 다시 넣지 않았습니다. 읽지 못한 줄 4개는 건너뛰었습니다.");
      const after = await download(page);
      assert.deepEqual(rights(after), [55, 2]);
      assert.ok(after.endsWith(before.slice(HEADER.length + 2)), "the kept rows as they were");

      // No session file at all: refused whole.
      for (const [what, text] of [["another file", "name,phone\r\n홍길동,010\r\n"], ["no header", crlf([row(5, 77)])],
        ["empty", ""], ["a picture", Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13])]]) {
        assert.equal(await bringIn(page, text), "이 파일은 로미카 기록 파일이 아니어서 가져오지 않았습니다.", what);
      }
      assert.equal(await download(page), after);
    });
  });

  test("the storage failing in the middle of the import: nothing of the file is written", async () => {
    await withBrowser({}, async (page) => {
      await open(page);
      await playSession(page, 3, 1);
      const before = await sessionText(page);
      await openRecords(page);
      // The third row the import puts fails, as a full disk would.
      await page.evaluate(() => {
        const put = IDBObjectStore.prototype.put;
        let puts = 0;
        IDBObjectStore.prototype.put = function (...args) {
          puts += 1;
          if (puts === 3) {
            throw new DOMException("full", "QuotaExceededError");
          }
          return put.apply(this, args);
        };
        window.__restorePut = () => {
          IDBObjectStore.prototype.put = put;
        };
      });
      const file = crlf([HEADER, row(40, 60), row(39, 61), row(38, 62), row(37, 63), row(36, 64)]);
      assert.equal(await bringIn(page, file), FAILED);
      await page.evaluate(() => window.__restorePut());
      assert.equal(await sessionText(page), before, "this visit's view");
      await page.reload();
      await open(page);
      assert.equal(await sessionText(page), before, "the database itself, after a reload");

      // The transaction failing as it commits leaves nothing either.
      await openRecords(page);
      await page.evaluate(() => {
        const transaction = IDBDatabase.prototype.transaction;
        IDBDatabase.prototype.transaction = function (...args) {
          const tx = transaction.apply(this, args);
          if (args[1] === "readwrite") {
            // After the puts the caller makes at once, before any of them is written.
            queueMicrotask(() => tx.abort());
          }
          return tx;
        };
      });
      assert.equal(await bringIn(page, file), FAILED);
      await page.reload();
      await open(page);
      assert.equal(await sessionText(page), before);
      // And once the storage works, the same file comes in whole.
      await openRecords(page);
      assert.equal(await bringIn(page, file), "기록 5개를 가져왔습니다.");
      assert.deepEqual(rights(await sessionText(page)), [60, 61, 62, 63, 64, 3]);
    });
  });
});
