// The web build as an offline, installable app in headless Chromium: after one visit the
// service worker (sw.js) has every file of the build, the game starts and plays with the
// network gone and keeps its session rows; a newly published build takes over at the next
// start, never in an open window.
//
//   node --test offline.test.mjs        (scripts/test-web.sh builds the site first)
//
// ROMIKA_WEB_SITE: the built site (default build/web); CHROMIUM: the browser (default: on PATH).
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  clickCell, numberToDial, parseCsv, playLevel, serve, sessionRows, startGame, view, waitForMenu,
  waitForText, withBrowser
} from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));

// Serves `root` until stop(); every request's path is kept in `requests`.
async function startServer(root) {
  const requests = [];
  const server = serve(root, { requests });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    stop: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    })
  };
}

// Polls `condition` until it holds; fails naming `what` after 30 s.
async function waitFor(condition, what) {
  const deadline = Date.now() + 30000;
  while (!(await condition())) {
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Waits until `ready({ active, waiting })`, the states of the page's registration, holds.
async function waitForWorker(page, ready, what) {
  let state;
  await waitFor(async () => {
    state = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return { active: r?.active?.state ?? null, waiting: r?.waiting?.state ?? null };
    });
    return ready(state);
  }, `a ${what} worker`).catch((e) => {
    throw new Error(`${e.message}: ${JSON.stringify(state)}`);
  });
}

// Once the page's worker is active, its cache filled: the cache names and the paths each holds.
async function waitForOfflineCopy(page) {
  await waitForWorker(page, (s) => s.active === "activated", "active");
  return caches(page);
}

function caches(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const name of await window.caches.keys()) {
      const cache = await window.caches.open(name);
      out[name] = (await cache.keys()).map((r) => new URL(r.url).pathname).sort();
    }
    return out;
  });
}

function siteFiles(root) {
  return fs.readdirSync(root, { recursive: true })
    .filter((f) => fs.statSync(path.join(root, f)).isFile())
    .map((f) => "/" + f.split(path.sep).join("/"));
}

describe("offline web app", { timeout: 180000 }, () => {
  test("after one visit the game starts, plays a level and keeps its row with the network gone", async () => {
    const site = await startServer(SITE);
    await withBrowser({}, async (page, context) => {
      await page.goto(site.url);
      await waitForMenu(page);
      const kept = await waitForOfflineCopy(page);
      const names = Object.keys(kept);
      assert.equal(names.length, 1, "one cache, for this build");
      assert.match(names[0], /^romika-[0-9a-f]{16}$/);
      const expected = siteFiles(SITE).filter((f) => f !== "/sw.js").sort();
      assert.deepEqual(kept[names[0]], expected, "every file of the build is kept");
      const manifest = await page.evaluate(() => document.querySelector('link[rel="manifest"]').href);
      assert.ok(manifest.endsWith("/romika.webmanifest"));

      await context.setOffline(true);
      await site.stop();
      const seen = site.requests.length;

      await page.reload();
      await waitForMenu(page);
      assert.equal(await page.textContent("#menu-title"), "로미카");
      assert.equal(await page.evaluate(() => document.fonts.load('48px "Romika Hangul"', "로미카")
        .then((faces) => faces.length)), 1, "the page's font comes from the cache too");
      await startGame(page);
      await playLevel(page, 12);
      assert.equal((await view(page)).title, "단계를 마쳤습니다");
      await page.click("#modal-secondary");
      await waitForMenu(page);
      let rows = await sessionRows(page);
      assert.deepEqual(rows.map((r) => [r.status, r.correct_actions, r.wrong_actions]), [["stopped", "12", "0"]]);

      // The row is in the browser's storage: a start without any network still has it, and
      // the download hands it out.
      await page.reload();
      await waitForMenu(page);
      rows = await sessionRows(page);
      assert.equal(rows.length, 1);
      const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-button")]);
      assert.deepEqual(parseCsv(fs.readFileSync(await download.path(), "utf8")), rows);
      assert.equal(site.requests.length, seen, "nothing reached the server once it was gone");
    });
  });

  test("a new build is fetched in the background and runs from the next start, not in the open window", async () => {
    // A copy of the site, so that a new build can be published over it.
    const root = fs.mkdtempSync(path.join(os.tmpdir(), "romika-site-"));
    fs.cpSync(SITE, root, { recursive: true });
    const site = await startServer(root);
    try {
      await withBrowser({}, async (page, context) => {
        await page.goto(site.url);
        await waitForMenu(page);
        const [first] = Object.keys(await waitForOfflineCopy(page));
        // The first visit came from the network; from the next start on the worker serves it.
        await page.reload();
        await waitForMenu(page);
        assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));

        // A game is under way when the new build is published.
        await startGame(page);
        const digits = await numberToDial(page);
        await clickCell(page, digits[0]);
        await waitForText(page, "hud-right", "1 / 12");
        fs.appendFileSync(path.join(root, "app.js"), '\nwindow.__romikaBuild = "next";\n');
        execFileSync("python3", [path.join(REPO, "tools/web_site.py"), "worker", root,
          path.join(REPO, "web/sw.js")]);
        await page.evaluate(() => {
          window.__controllerChanges = 0;
          navigator.serviceWorker.addEventListener("controllerchange", () => { window.__controllerChanges += 1; });
        });
        await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
        await waitForWorker(page, (s) => s.waiting === "installed", "waiting");
        const both = Object.keys(await caches(page)).sort();
        assert.equal(both.length, 2, "the new build is kept beside the running one");
        const next = both.find((n) => n !== first);

        // The open game goes on with its own build.
        await clickCell(page, digits[1]);
        await waitForText(page, "hud-right", "2 / 12");
        assert.equal(await page.evaluate(() => window.__controllerChanges), 0);
        // A reload of the open window is not a new start: still the old build.
        await page.reload();
        await waitForMenu(page);
        assert.equal(await page.evaluate(() => window.__romikaBuild), undefined);

        // The window closes, which lets the new build's worker take over (waited for here, as
        // a person reopening the app a moment later would find it); the next start runs the
        // new build, and the old cache is gone.
        await page.close();
        await waitFor(async () => {
          for (const worker of context.serviceWorkers()) {
            const [cache, state] = await worker.evaluate(() => [CACHE, self.serviceWorker.state]).catch(() => []);
            if (cache === next && state === "activated") {
              return true;
            }
          }
          return false;
        }, "the new build's worker to take over");
        const again = await context.newPage();
        await again.goto(site.url);
        await waitForMenu(again);
        assert.equal(await again.evaluate(() => window.__romikaBuild), "next");
        assert.deepEqual(Object.keys(await waitForOfflineCopy(again)), [next]);
      });
    } finally {
      await site.stop();
      fs.rmSync(root, { recursive: true, force: true });
    }
  });
});
