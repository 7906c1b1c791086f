// How long the page's records dialog takes to open with many sessions kept in the browser:
// 10,000 and 100,000 rows put into the page's IndexedDB store before the game starts, then the
// 기록 보기 button pressed and the time taken until the dialog is open and drawn (every row
// read from storage, the session file's text built and handed to the game's reader, the view
// laid out), the median of several openings. The dialog must open in under 100 ms with
// 10,000 rows. Also the reader alone on the 100,000-row text.
//
//   node records-bench.mjs        (scripts/web-records.sh finds the site and installs)
//
// ROMIKA_WEB_SITE: the built site (default build/web). Exit status 0 when the limit holds, 1
// when it is missed, 2 when it cannot measure.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve, waitForMenu, withBrowser } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const LIMIT_MS = 100; // for 10,000 rows
const OPENINGS = 7;

// Rows as the game writes them, one every eight hours up to now, put into the store the page
// keeps them in (web/storage.js: database romika-sessions, store rows), before it starts.
function seed(count) {
  return new Promise((resolve, reject) => {
    const pad = (n) => String(n).padStart(2, "0");
    const stamp = (ms) => {
      const d = new Date(ms);
      return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:` +
        `${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
    };
    const header = "game,status,started_at,ended_at,duration_seconds,language,levels_cleared," +
      "correct_actions,wrong_actions,hints_used,restarts,score";
    const req = indexedDB.open("romika-sessions", 1);
    req.onupgradeneeded = () => {
      req.result.createObjectStore("rows", { keyPath: "id" });
      req.result.createObjectStore("meta");
    };
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const db = req.result;
      const tx = db.transaction(["rows", "meta"], "readwrite");
      const rows = tx.objectStore("rows");
      const now = Date.now();
      for (let i = 0; i < count; i++) {
        const ended = now - (count - i) * 8 * 3600 * 1000;
        const right = (i * 13) % 400;
        const wrong = (i * 5) % 23;
        const levels = i % 21;
        const row = `orvel_73_romika,${levels === 20 ? "completed" : "stopped"},${stamp(ended - 600000)},` +
          `${stamp(ended)},600,ko,${levels},${right},${wrong},0,0,${right}`;
        rows.put({ id: `seed:${String(i).padStart(9, "0")}`, header, row, ended });
      }
      tx.objectStore("meta").put(true, "earlier-rows");
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  });
}

// One opening of the dialog, in the page: from the press to the first frame drawn with it open.
function openOnce() {
  return new Promise((resolve) => {
    const dialog = document.getElementById("records-dialog");
    const t0 = performance.now();
    document.getElementById("records-button").click();
    const check = () => {
      if (dialog.open && document.getElementById("records-storage").textContent !== "") {
        requestAnimationFrame(() => {
          const ms = performance.now() - t0;
          dialog.close();
          resolve(ms);
        });
        return;
      }
      setTimeout(check, 0);
    };
    check();
  });
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

async function measure(baseUrl, count) {
  let result = null;
  await withBrowser({}, async (page, context) => {
    await context.route("**/favicon.ico", (route) => route.fulfill({ status: 204 }));
    await page.goto(baseUrl + "OFL.txt"); // the same origin, before the game ever ran
    await page.evaluate(seed, count);
    await page.goto(baseUrl);
    await waitForMenu(page);
    await page.waitForFunction(() => window.romikaSessions.state() === "ready");
    const times = [];
    for (let i = 0; i < OPENINGS; i++) {
      times.push(await page.evaluate(openOnce));
    }
    const shown = await page.evaluate(() => document.querySelectorAll("#records-view .records-table tbody tr").length);
    // The reader alone, on the text the page built.
    const reader = await page.evaluate(async () => {
      const text = await window.romikaSessions.csv();
      const t0 = performance.now();
      const view = window.RomikaRecords.read(text);
      return { ms: performance.now() - t0, bytes: text.length, sessions: view.sessions };
    });
    result = { open: median(times), times, shown, reader };
  });
  return result;
}

async function main() {
  const server = serve(SITE);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const baseUrl = `http://127.0.0.1:${server.address().port}/`;
  let status = 0;
  try {
    for (const count of [10000, 100000]) {
      const r = await measure(baseUrl, count);
      if (r.shown !== 10) {
        throw new Error(`the dialog showed ${r.shown} table rows for ${count} sessions`);
      }
      const verdict = count === 10000 ? (r.open < LIMIT_MS ? ` (limit ${LIMIT_MS} ms) OK` : ` (limit ${LIMIT_MS} ms) OVER`) : "";
      if (verdict.endsWith("OVER")) {
        status = 1;
      }
      console.log(`web-records: ${count.toLocaleString("en")} rows: the dialog opens in ${r.open.toFixed(1)} ms ` +
        `(median of ${OPENINGS}: ${r.times.map((t) => t.toFixed(0)).join(", ")})${verdict}`);
      console.log(`web-records: ${count.toLocaleString("en")} rows: the reader on the page's ${(r.reader.bytes / 1e6).toFixed(1)} MB ` +
        `text: ${r.reader.ms.toFixed(1)} ms (${r.reader.sessions} sessions read from its end)`);
    }
  } finally {
    server.close();
  }
  return status;
}

main().then((status) => process.exit(status), (e) => {
  console.error(`web-records: ${e.stack || e}`);
  process.exit(2);
});
