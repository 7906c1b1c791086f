// The finished sessions in the browser's storage: several tabs of one browser finishing
// sessions in turn, reloads and closed tabs between them, storage that is missing or full,
// and the rows an earlier build kept.
//
//   node --test storage.test.mjs      (scripts/test-web.sh builds the site first)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  CSV, dialSession, parseCsv, playSession, serve, sessionText, waitForMenu, withBrowser
} from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const ARTIFACTS = path.resolve(process.env.ROMIKA_WEB_ARTIFACTS || path.join(REPO, "build/web-artifacts"));

const HEADER = "game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions," +
  "wrong_actions,hints_used,restarts,score";
const NOTICE = "이 브라우저에는 기록을 보관할 수 없어, 이번에 마친 기록만 내려받을 수 있습니다.";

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

// A closing tab does not wait for IndexedDB's asynchronous writes; here none lands once it
// starts to go, so the row of a session it ends reaches the storage only through the copy put
// aside. (Init scripts run first: these handlers come before the page's own.)
function writesStopWhenThePageGoes() {
  const stop = () => {
    IDBObjectStore.prototype.put = () => {
      throw new Error("the tab is gone");
    };
  };
  window.addEventListener("beforeunload", stop);
  window.addEventListener("pagehide", stop);
}

async function open(page) {
  await page.goto(baseUrl);
  await waitForMenu(page);
}

// A tab closed by its user: the page's unload handlers run as the browser's would.
async function closeTab(page) {
  await Promise.all([page.waitForEvent("close"), page.close({ runBeforeUnload: true })]);
}

function counts(rows) {
  return rows.map((r) => `${r.status} ${r.correct_actions}/${r.wrong_actions}`);
}

// The file the menu's download button hands out: lines ended by CR LF, none of them empty.
async function downloaded(page) {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click("#download-button")]);
  const text = fs.readFileSync(await file.path(), "utf8");
  assert.match(text, /^([^\r\n]+\r\n)+$/);
  return text;
}

// The tabs' steps: "A 2 1" plays a session of 2 right and 1 wrong digits in tab A, "A reload"
// reloads it on the menu, "A reload 2 1" and "A close 2 1" reload or close it in the middle of
// such a session, "C open" opens a tab.
const SCENARIOS = [
  {
    name: "two tabs",
    steps: ["A open", "B open", "A 1 0", "B 2 0", "A 3 0", "B reload", "B reload 1 1", "A close 2 1",
      "B 3 1", "C open"],
    rows: ["stopped 1/0", "stopped 2/0", "stopped 3/0", "stopped 1/1", "stopped 2/1", "stopped 3/1"]
  },
  {
    name: "three tabs",
    steps: ["A open", "B open", "C open", "A 1 0", "B 2 0", "C 3 0", "B 1 1", "A reload 2 1",
      "C close 3 1", "B 2 2", "A 3 2", "B close 1 0", "D open"],
    rows: ["stopped 1/0", "stopped 2/0", "stopped 3/0", "stopped 1/1", "stopped 2/1", "stopped 3/1",
      "stopped 2/2", "stopped 3/2", "stopped 1/0"]
  }
];

describe("sessions kept in the browser", { timeout: 300000 }, () => {
  for (const scenario of SCENARIOS) {
    test(`${scenario.name} finishing sessions in turn, with a reload and a closed tab: each row once, in order`, async () => {
      await withBrowser({ initScript: writesStopWhenThePageGoes }, async (first, context) => {
        const tabs = {};
        let last = null;
        for (const step of scenario.steps) {
          const [tab, what, ...args] = step.split(" ");
          if (what === "open") {
            tabs[tab] = first && !last ? first : await context.newPage();
            await open(tabs[tab]);
          } else if (what === "reload") {
            if (args.length > 0) {
              await dialSession(tabs[tab], Number(args[0]), Number(args[1]));
            }
            await tabs[tab].reload();
            await waitForMenu(tabs[tab]);
          } else if (what === "close") {
            await dialSession(tabs[tab], Number(args[0]), Number(args[1]));
            await closeTab(tabs[tab]);
            delete tabs[tab];
          } else {
            await playSession(tabs[tab], Number(what), Number(args[0]));
          }
          last = tab;
        }
        // Every tab still open hands out the same file, with every row once, in end order.
        for (const [name, page] of Object.entries(tabs)) {
          const text = await downloaded(page);
          assert.ok(text.startsWith(HEADER + "\r\n"), `tab ${name}: the header first`);
          assert.equal(text.split(HEADER).length, 2, `tab ${name}: the header once`);
          assert.deepEqual(counts(parseCsv(text)), scenario.rows, `tab ${name}`);
        }
        // And the closed tabs' copies are in the database itself by now.
        const page = Object.values(tabs)[0];
        await page.evaluate(() => window.localStorage.clear());
        await page.reload();
        await waitForMenu(page);
        assert.deepEqual(counts(parseCsv(await sessionText(page))), scenario.rows);
      });
    });
  }

  // Storage made unusable before the game starts, in three ways.
  const BROKEN = [
    {
      name: "IndexedDB missing (a private window)",
      shot: "storage-missing",
      script: () => Object.defineProperty(window, "indexedDB", { value: undefined })
    },
    {
      name: "IndexedDB blocked",
      shot: "storage-blocked",
      script: () => {
        IDBFactory.prototype.open = () => {
          throw new DOMException("blocked", "SecurityError");
        };
      }
    },
    {
      name: "IndexedDB full",
      shot: "storage-full",
      script: () => {
        IDBObjectStore.prototype.put = () => {
          throw new DOMException("full", "QuotaExceededError");
        };
      }
    }
  ];

  for (const broken of BROKEN) {
    test(`${broken.name}: the game plays, the menu says so, the download has this visit's rows`, async () => {
      await withBrowser({ initScript: broken.script }, async (page) => {
        await open(page);
        await page.waitForFunction(() => window.romikaSessions.state() !== "loading");
        assert.equal(await page.isVisible("#menu-storage"), true);
        assert.equal(await page.textContent("#menu-storage"), NOTICE);
        await playSession(page, 2, 1);
        await playSession(page, 1, 0);
        assert.equal(await page.isVisible("#menu-storage"), true);
        await page.screenshot({ path: path.join(ARTIFACTS, `${broken.shot}.png`) });

        const text = await downloaded(page);
        assert.deepEqual(counts(parseCsv(text)), ["stopped 2/1", "stopped 1/0"]);
        // The download is the game's own file of this visit, byte for byte.
        const own = await page.evaluate((file) => window.Module.FS.readFile(file, { encoding: "utf8" }), CSV);
        assert.equal(text, own);
        assert.equal(await page.textContent("#menu-status"), "기록 파일을 내려받았습니다.");
      });
    });
  }

  // What an earlier build left, written from another page of the site before the game ever
  // ran: its file system's database with the session file, and the copy of the file it put in
  // localStorage. (That page's browser asks for an icon, which the site does not have.)
  async function leaveEarlierBuild(page, context, header, fileRows, copyRows) {
    const file = "/romika/session_logs/orvel_73_romika_sessions.csv";
    await context.route("**/favicon.ico", (route) => route.fulfill({ status: 204 }));
    await page.goto(baseUrl + "OFL.txt");
    await page.evaluate(([name, head, rows, copy]) => new Promise((resolve, reject) => {
      const req = indexedDB.open("/romika", 21);
      req.onupgradeneeded = () => req.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp");
      req.onerror = () => reject(req.error);
      req.onsuccess = () => {
        const contents = new TextEncoder().encode([head, ...rows].join("\r\n") + "\r\n");
        const tx = req.result.transaction("FILE_DATA", "readwrite");
        tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 33206, contents }, name);
        tx.oncomplete = () => {
          if (copy !== null) {
            localStorage.setItem("romika-saved:" + name, [head, ...copy].join("\r\n") + "\r\n");
          }
          req.result.close();
          resolve();
        };
      };
    }), [file, header, fileRows, copyRows]);
  }

  const earlierRow = (status, correct) =>
    `orvel_73_romika,${status},2026-11-02T10:00:00,2026-11-02T10:01:00,60,ko,0,${correct},0,0,0,0`;

  test("the rows an earlier build kept are carried over at the first start, once; a row n times in its copy and m times in its file comes n times", async () => {
    // "stopped 4" is twice in the file and four times in the copy put aside as that build's
    // last tab closed (two sessions the file lost, alike to the second); "stopped 7" only in
    // the copy; "completed 180" once in each.
    const inFile = [earlierRow("stopped", 4), earlierRow("completed", 180), earlierRow("stopped", 4)];
    const inCopy = [earlierRow("stopped", 4), earlierRow("stopped", 4), earlierRow("completed", 180),
      earlierRow("stopped", 4), earlierRow("stopped", 4), earlierRow("stopped", 7)];
    await withBrowser({}, async (page, context) => {
      await leaveEarlierBuild(page, context, HEADER, inFile, inCopy);
      await open(page);
      assert.equal(await page.isVisible("#menu-storage"), false);
      await playSession(page, 1, 0);
      const expected = ["stopped 4/0", "completed 180/0", "stopped 4/0", "stopped 4/0", "stopped 4/0",
        "stopped 7/0", "stopped 1/0"];
      assert.deepEqual(counts(parseCsv(await downloaded(page))), expected);
      // Not again at the next start, even with the earlier build's copy still there.
      await page.reload();
      await waitForMenu(page);
      assert.deepEqual(counts(parseCsv(await downloaded(page))), expected);
    });
  });

  test("rows kept under an earlier build's header: the download has the newest header, once, before every row", async () => {
    const OLD_HEADER = HEADER.replace("duration_seconds", "duration");
    await withBrowser({}, async (page, context) => {
      await leaveEarlierBuild(page, context, OLD_HEADER, [earlierRow("stopped", 5)], null);
      await open(page);
      await playSession(page, 2, 0);
      const text = await downloaded(page);
      assert.ok(text.startsWith(HEADER + "\r\n"), `the newest header first: ${text.split("\r\n")[0]}`);
      assert.equal(text.split(HEADER).length, 2, "the header once");
      assert.ok(!text.includes(OLD_HEADER), "no older header");
      assert.deepEqual(counts(parseCsv(text)), ["stopped 5/0", "stopped 2/0"]);
    });
  });

  // Holds the next write of session rows open until window.__hold is "released" (its
  // transaction is kept busy), and counts the writes of rows that completed.
  function holdTheNextWrite() {
    window.__hold = "off";
    window.__rowWrites = 0;
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (names, mode, ...rest) {
      const tx = transaction.call(this, names, mode, ...rest);
      const stores = [].concat(names);
      if (mode === "readwrite" && stores.length === 1 && stores[0] === "rows") {
        tx.addEventListener("complete", () => {
          window.__rowWrites += 1;
        });
        if (window.__hold === "armed") {
          window.__hold = "holding";
          const store = tx.objectStore("rows");
          const busy = () => {
            if (window.__hold === "holding") {
              store.count().onsuccess = busy;
            }
          };
          busy();
        }
      }
      return tx;
    };
  }

  test("a session finished while the row before it is still being written is written after it", async () => {
    await withBrowser({ initScript: holdTheNextWrite }, async (page) => {
      await open(page);
      await page.waitForFunction(() => window.romikaSessions.state() === "ready");
      await page.evaluate(() => {
        window.__hold = "armed";
      });
      await playSession(page, 1, 0);
      await page.waitForFunction(() => window.__hold === "holding", null, { timeout: 5000 });
      await playSession(page, 2, 0); // its row comes while the first is in flight
      assert.equal(await page.evaluate(() => window.__rowWrites), 0, "the first write is still open");
      await page.evaluate(() => {
        window.__hold = "released";
      });
      const both = await page.waitForFunction(() => window.__rowWrites >= 2, null, { timeout: 10000 })
        .then(() => true, () => false);
      assert.ok(both, "a second write followed the first");
      // The database itself holds both rows (not only this visit's copy or the one put aside).
      const stored = await page.evaluate(() => new Promise((resolve, reject) => {
        const req = indexedDB.open("romika-sessions");
        req.onerror = () => reject(req.error);
        req.onsuccess = () => {
          const get = req.result.transaction("rows", "readonly").objectStore("rows").getAll();
          get.onsuccess = () => {
            req.result.close();
            resolve(get.result.sort((a, b) => a.ended - b.ended).map((r) => r.row));
          };
          get.onerror = () => reject(get.error);
        };
      }));
      assert.deepEqual(counts(parseCsv([HEADER, ...stored].join("\r\n"))), ["stopped 1/0", "stopped 2/0"]);
      assert.equal(await page.evaluate(() => window.romikaSessions.state()), "ready");
    });
  });
});
