// Storage the browser keeps: the page asks for persistent storage after the first session that
// finishes (and when it is installed), never before the player has played; the records dialog
// says whether the browser keeps the rows, and where it does not promise to (refused, or no
// navigator.storage at all, as in WebKitGTK or a Safari tab), reminds the player to download
// them once a number of sessions were played since the last download. navigator.storage is a
// stub here, which counts the requests and answers as told.
//
//   node --test keeping.test.mjs      (scripts/test-web.sh builds the site first)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { dialSession, playSession, serve, waitForMenu, withBrowser } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const ARTIFACTS = path.resolve(process.env.ROMIKA_WEB_ARTIFACTS || path.join(REPO, "build/web-artifacts"));

const KEPT = "이 브라우저는 기록을 지우지 않고 보관합니다.";
const NOT_PROMISED = "이 브라우저는 저장 공간이 모자라거나 오래 찾지 않으면 기록을 지울 수도 있습니다.";
const remind = (n) => `지난번에 내려받은 뒤로 ${n}번 하셨습니다. 기록 내려받기를 눌러 파일로 받아 두세요.`;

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

// navigator.storage as a browser that grants (or refuses) persistence when asked; every
// request is counted in window.__persistRequests.
function storageThatAnswers(grants) {
  return `(() => {
    let persisted = false;
    window.__persistRequests = 0;
    Object.defineProperty(navigator, "storage", {
      configurable: true,
      value: {
        persisted: () => Promise.resolve(persisted),
        persist: () => {
          window.__persistRequests += 1;
          persisted = ${grants ? "true" : "false"};
          return Promise.resolve(persisted);
        },
        estimate: () => Promise.resolve({ usage: 0, quota: 1e9 })
      }
    });
  })();`;
}

function noStorageManager() {
  Object.defineProperty(navigator, "storage", { configurable: true, value: undefined });
}

const requests = (page) => page.evaluate(() => window.__persistRequests);

async function open(page) {
  await page.goto(baseUrl);
  await waitForMenu(page);
  await page.waitForFunction(() => window.romikaSessions.state() === "ready");
}

// The records dialog's lines about keeping the rows, with the dialog open.
async function keepingLines(page) {
  await page.click("#records-button");
  await page.waitForFunction(() => document.getElementById("records-dialog").open &&
    document.getElementById("records-storage").textContent !== "");
  return page.evaluate(() => ({
    storage: document.getElementById("records-storage").textContent,
    remind: document.getElementById("records-remind").hidden ? "" : document.getElementById("records-remind").textContent
  }));
}

async function closeRecords(page) {
  await page.click("#records-close");
  await page.waitForFunction(() => !document.getElementById("records-dialog").open);
}

describe("storage the browser keeps", { timeout: 300000 }, () => {
  test("persistence is asked for after the first finished session, not before and not again", async () => {
    await withBrowser({ initScript: storageThatAnswers(true) }, async (page) => {
      await open(page);
      assert.equal(await requests(page), 0, "nothing asked on opening the page");
      assert.deepEqual(await keepingLines(page), { storage: NOT_PROMISED, remind: "" });
      await closeRecords(page);
      await dialSession(page, 2, 0);
      assert.equal(await requests(page), 0, "nothing asked in the middle of the first session");
      await page.keyboard.press("Escape");
      await waitForMenu(page);
      await page.waitForFunction(() => window.__persistRequests === 1);
      await playSession(page, 1, 0);
      await page.waitForTimeout(200);
      assert.equal(await requests(page), 1, "asked once a visit");
      assert.deepEqual(await keepingLines(page), { storage: KEPT, remind: "" });
      await page.screenshot({ path: path.join(ARTIFACTS, "records-storage-kept.png") });
    });
  });

  test("installed as an app: asked then, before any session", async () => {
    await withBrowser({ initScript: storageThatAnswers(true) }, async (page) => {
      await open(page);
      await page.evaluate(() => window.dispatchEvent(new Event("appinstalled")));
      await page.waitForFunction(() => window.__persistRequests === 1);
      assert.deepEqual(await keepingLines(page), { storage: KEPT, remind: "" });
    });
  });

  test("refused: the dialog says so and, after five sessions without a download, reminds to download", async () => {
    await withBrowser({ initScript: storageThatAnswers(false) }, async (page) => {
      await open(page);
      for (let i = 1; i <= 5; i++) {
        await playSession(page, 1 + (i % 3), 0);
        if (i === 4) {
          assert.deepEqual(await keepingLines(page), { storage: NOT_PROMISED, remind: "" }, "four sessions");
          await closeRecords(page);
        }
      }
      assert.equal(await requests(page), 1);
      assert.deepEqual(await keepingLines(page), { storage: NOT_PROMISED, remind: remind(5) });
      await page.screenshot({ path: path.join(ARTIFACTS, "records-storage-remind.png") });
      // The dialog's own download button saves the file; the reminder goes.
      const [file] = await Promise.all([page.waitForEvent("download"), page.click("#records-download")]);
      assert.match(fs.readFileSync(await file.path(), "utf8"), /^game,status,/);
      await page.waitForFunction(() => document.getElementById("records-remind").hidden);
      assert.equal(await page.textContent("#records-status"), "기록 파일을 내려받았습니다.");
      await closeRecords(page);
      // Counted from that download on, also after a reload.
      await playSession(page, 1, 1);
      await page.reload();
      await open(page);
      assert.deepEqual(await keepingLines(page), { storage: NOT_PROMISED, remind: "" });
    });
  });

  test("a browser without navigator.storage (WebKitGTK, a Safari tab): no request, the same calm line", async () => {
    await withBrowser({ initScript: noStorageManager }, async (page) => {
      await open(page);
      await playSession(page, 2, 1);
      assert.deepEqual(await keepingLines(page), { storage: NOT_PROMISED, remind: "" });
    });
  });
});
