// The web build's first menu on a slow link, in headless Chromium: the time from navigation
// to the first state record with the menu visible (window.__veltoGameUi.setState, hooked by
// an init script), for a reference site and for the site built now, with the network
// emulated at 1.6 Mbit/s down, 768 kbit/s up and 150 ms latency (DevTools Protocol
// Network.emulateNetworkConditions), a fresh browser profile per load and the cache off. Both
// sites are served by the same local server, which compresses with gzip -9 when the browser
// accepts it, as a real server would.
//
//   node slow-link.mjs [loads]        loads per site, default 3; the medians are compared
//
// ROMIKA_WEB_SITE: the site built now (default build/web); ROMIKA_WEB_REFERENCE_SITE: the
// reference site (scripts/web-slow-link.sh builds it); CHROMIUM: the browser (default: on
// PATH). Exit status 0 when the new site takes at most 40% of the reference's time, 1 when
// it takes longer, 2 when it cannot measure.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { findChromium, serve, withBrowser } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "../..");
const SITE = path.resolve(process.env.ROMIKA_WEB_SITE || path.join(REPO, "build/web"));
const REFERENCE = process.env.ROMIKA_WEB_REFERENCE_SITE && path.resolve(process.env.ROMIKA_WEB_REFERENCE_SITE);
const LIMIT = 0.4; // of the reference's time
const LINK = {
  offline: false,
  latency: 150, // ms
  downloadThroughput: 1.6e6 / 8, // bytes per second
  uploadThroughput: 768e3 / 8
};

function loads() {
  const arg = process.argv[2] ?? "3";
  const value = Number(arg);
  if (!Number.isInteger(value) || value <= 0) {
    throw new Error(`'${arg}' is not a number of loads`);
  }
  return value;
}

// Runs before the page's scripts: the bridge the page publishes is wrapped, and the time of
// its first menu record kept in window.__firstMenuMs (ms since navigation start).
function hookFirstMenu() {
  let bridge;
  Object.defineProperty(window, "__veltoGameUi", {
    configurable: true,
    get() {
      return bridge;
    },
    set(value) {
      if (value && typeof value.setState === "function") {
        const setState = value.setState;
        value.setState = function (text) {
          if (window.__firstMenuMs === undefined) {
            try {
              if (JSON.parse(text).menuVisible === true) {
                window.__firstMenuMs = performance.now();
              }
            } catch {
              // not a record; the page ignores it too
            }
          }
          return setState.apply(this, arguments);
        };
      }
      bridge = value;
    }
  });
}

// One load in a fresh browser: ms to the first menu and the bytes that came over the link.
async function firstMenu(url) {
  let result;
  await withBrowser({ initScript: hookFirstMenu }, async (page) => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    await cdp.send("Network.emulateNetworkConditions", LINK);
    let bytes = 0;
    cdp.on("Network.loadingFinished", (e) => {
      bytes += e.encodedDataLength;
    });
    await page.goto(url, { waitUntil: "commit" });
    await page.waitForFunction(() => window.__firstMenuMs !== undefined, null, { timeout: 180000, polling: 100 });
    result = { ms: await page.evaluate(() => window.__firstMenuMs), bytes };
  });
  return result;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(name, root, n) {
  const server = serve(root, { gzip: true });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const runs = [];
  try {
    for (let i = 0; i < n; i++) {
      runs.push(await firstMenu(url));
    }
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
  const ms = median(runs.map((r) => r.ms));
  const bytes = median(runs.map((r) => r.bytes));
  console.log(`  ${name}: ${runs.map((r) => r.ms.toFixed(0)).join(", ")} ms; ` +
    `${(bytes / 1024).toFixed(0)} KiB over the link before the menu`);
  return ms;
}

async function main() {
  const n = loads();
  if (!REFERENCE) {
    throw new Error("ROMIKA_WEB_REFERENCE_SITE is not set (scripts/web-slow-link.sh sets it)");
  }
  for (const [root, f] of [[SITE, "index.html"], [SITE, "romika_web.wasm"], [REFERENCE, "index.html"]]) {
    if (!fs.existsSync(path.join(root, f))) {
      throw new Error(`${f} missing in ${root}: build the site first`);
    }
  }
  findChromium(); // says so when there is none

  console.log(`web-slow-link: ${n} loads per site at 1.6 Mbit/s down, 150 ms latency, fresh profile, no cache`);
  const reference = await measure(`reference (${REFERENCE})`, REFERENCE, n);
  const current = await measure(`this build (${SITE})`, SITE, n);
  const ratio = current / reference;
  const ok = ratio <= LIMIT;
  console.log(`web-slow-link: first menu ${current.toFixed(0)} ms, reference ${reference.toFixed(0)} ms: ` +
    `${(100 * ratio).toFixed(1)}% of the reference (limit ${100 * LIMIT}%) ${ok ? "ok" : "OVER"}`);
  return ok ? 0 : 1;
}

try {
  process.exitCode = await main();
} catch (e) {
  console.error(`web-slow-link: cannot measure: ${e.message}`);
  process.exitCode = 2;
}
