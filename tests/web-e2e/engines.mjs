// The three browser engines behind one small page interface, so that the same tests run in each:
// Chromium (Debian's, through playwright-core), Firefox ESR (Debian's firefox-esr, through
// puppeteer-core over WebDriver BiDi) and WebKitGTK (Debian's WebKitWebDriver with its
// MiniBrowser, through selenium-webdriver, under a private Xvfb). The interface is the part of
// Playwright's Page that support.mjs's helpers use (evaluate, waitForFunction, click, mouse,
// keyboard, locator().boundingBox(), reload, screenshot), so that those helpers play the game in
// every engine unchanged.
//
// What a test may need beyond that, engine by engine, is asked with `can(...)`: an engine that
// cannot do a thing says so, and the test checks what the page does instead.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import puppeteer from "puppeteer-core";
import { Builder } from "selenium-webdriver";
import { Key, Origin, Pointer } from "selenium-webdriver/lib/input.js";
import { BROWSER_ARGS, findChromium, serve } from "./support.mjs";

export const ENGINES = (process.env.ROMIKA_ENGINES || "chromium,firefox,webkit").split(",");

const FIREFOX = process.env.FIREFOX || "/usr/bin/firefox-esr";
const WEBKIT_DRIVER = process.env.WEBKIT_DRIVER || "WebKitWebDriver";
const MINIBROWSER = process.env.MINIBROWSER || "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// ---- The site, served with scripts of the test's own ahead of the page's -----------------------

// Watches the page for what the tests count as a fault: errors, rejected promises, console
// errors and Content-Security-Policy violations, kept in window.__problems. Served in front of
// the page's own scripts, as a file of the site's own origin (the page's policy allows only
// those), so that it works in every engine, none of which needs an init-script feature for it.
const WATCH = `
window.__problems = [];
window.addEventListener("error", (e) => window.__problems.push("page error: " + (e.message || e.type)));
window.addEventListener("unhandledrejection", (e) => window.__problems.push("unhandled rejection: " + e.reason));
document.addEventListener("securitypolicyviolation", (e) => window.__problems.push("CSP violation: " + e.violatedDirective + " " + e.blockedURI));
const consoleError = console.error.bind(console);
console.error = (...args) => { window.__problems.push("console error: " + args.join(" ")); consoleError(...args); };
`;

// Serves the built site on a free port of this machine. `before`: scripts (functions) to run in
// the page before its own, on every load. With `plain`, the page is served as built (the offline
// test: its service worker keeps the very files it was given). stop() ends it.
export async function startSite(root, { before = [], plain = false } = {}) {
  const requests = [];
  const files = serve(root, { requests });
  const handle = files.listeners("request")[0];
  const scripts = plain ? [] : [WATCH, ...before.map((f) => `(${f})();`)];
  const server = files;
  server.removeAllListeners("request");
  server.on("request", (req, res) => {
    const name = new URL(req.url, "http://localhost").pathname;
    const script = /^\/__before-([0-9]+)\.js$/.exec(name);
    if (script && Number(script[1]) < scripts.length) {
      res.writeHead(200, { "Content-Type": "text/javascript; charset=utf-8", "Cache-Control": "no-store" });
      res.end(scripts[Number(script[1])]);
      return;
    }
    if ((name === "/" || name === "/index.html") && scripts.length > 0) {
      const page = fs.readFileSync(path.join(root, "index.html"), "utf8");
      const tags = scripts.map((_, i) => `<script src="/__before-${i}.js"></script>`).join("");
      const body = Buffer.from(page.replace("<head>", `<head>${tags}`));
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store", "Content-Length": body.length });
      res.end(body);
      return;
    }
    handle(req, res);
  });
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

// ---- What each engine can do -------------------------------------------------------------------

const ABILITIES = {
  chromium: { touch: true, storageApi: true },
  firefox: { touch: true, storageApi: true },
  // WebKitGTK has no navigator.storage, and its WebDriver turns a touch into mouse events (the
  // page sees no touch events and no touch points). MiniBrowser's window is no narrower than
  // its toolbar (447 px): an upright window there is 447 wide.
  webkit: { touch: false, storageApi: false }
};

export function can(engine, what) {
  return Boolean(ABILITIES[engine][what]);
}

// ---- Browsers ------------------------------------------------------------------------------------

// Runs `body(browser)` in a new browser of `engine` with an empty profile; browser.tab() is the
// first tab, browser.newTab() opens another. Faults the watch script saw in any tab fail the
// test afterwards.
export async function withEngine(engine, { viewport = { width: 1440, height: 900 } } = {}, body) {
  const browser = await LAUNCH[engine](viewport);
  try {
    await body(browser);
    const problems = [];
    for (const tab of browser.tabs) {
      if (!tab.closed) {
        // A tab that can no longer be read is a fault of its own, not a tab without faults.
        problems.push(...(await tab.evaluate(() => window.__problems || []).catch((error) =>
          [`a tab's faults could not be read: ${error.message}`])));
      }
    }
    if (problems.length > 0) {
      throw new Error(`${engine}: the page ran with faults:\n${problems.join("\n")}`);
    }
  } finally {
    await browser.close();
  }
}

const LAUNCH = {
  async chromium(viewport) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "romika-chromium-"));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: findChromium(),
      headless: true,
      args: BROWSER_ARGS,
      viewport,
      hasTouch: true // a touch screen, as the other two engines' windows take taps too
    });
    // `closed` as the other engines' tabs have it: Playwright's own answer, also for a tab the
    // test closed itself.
    const wrap = (page) => Object.defineProperty(
      Object.assign(page, { resize: (w, h) => page.setViewportSize({ width: w, height: h }) }),
      "closed", { get: () => page.isClosed() });
    const tabs = [wrap(context.pages()[0] || (await context.newPage()))];
    return {
      engine: "chromium",
      tabs,
      version: context.browser()?.version() ?? "",
      tab: () => tabs[0],
      async newTab() {
        const tab = wrap(await context.newPage());
        tabs.push(tab);
        return tab;
      },
      async close() {
        await context.close();
        fs.rmSync(profile, { recursive: true, force: true });
      }
    };
  },

  async firefox(viewport) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "romika-firefox-"));
    const browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: FIREFOX,
      protocol: "webDriverBiDi",
      headless: true,
      userDataDir: profile,
      defaultViewport: viewport
    });
    const tabs = [];
    const open = async (page) => {
      const tab = new PuppeteerTab(page);
      await page.setViewport(viewport);
      tabs.push(tab);
      return tab;
    };
    await open((await browser.pages())[0] || (await browser.newPage()));
    return {
      engine: "firefox",
      tabs,
      version: await browser.version(),
      tab: () => tabs[0],
      newTab: async () => open(await browser.newPage()),
      async close() {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
      }
    };
  },

  async webkit(viewport) {
    const display = await startXvfb();
    const port = await freePort();
    const driverProcess = spawn(WEBKIT_DRIVER, [`--port=${port}`, "--host=127.0.0.1"], {
      stdio: ["ignore", "ignore", "pipe"],
      env: { ...process.env, DISPLAY: display.name }
    });
    let driver;
    try {
      await waitForPort(port, driverProcess);
      driver = await new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: "MiniBrowser",
          "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] }
        })
        .build();
    } catch (e) {
      driverProcess.kill();
      display.stop();
      throw e;
    }
    const version = (await driver.getCapabilities()).get("browserVersion");
    const tabs = [new WebDriverTab(driver, await driver.getWindowHandle())];
    await tabs[0].resize(viewport.width, viewport.height);
    return {
      engine: "webkit",
      tabs,
      version,
      tab: () => tabs[0],
      async newTab() {
        // A window of its own: MiniBrowser keeps a tab behind the first one hidden, and a hidden
        // page gets no animation frames.
        await driver.switchTo().newWindow("window");
        const tab = new WebDriverTab(driver, await driver.getWindowHandle());
        WebDriverTab.current = tab;
        tabs.push(tab);
        await tab.resize(viewport.width, viewport.height);
        return tab;
      },
      async close() {
        // Teardown after the test has had its verdict: a session that will not end is ended
        // with its driver's process below, and must not replace the test's own error.
        await driver.quit().catch(() => {});
        driverProcess.kill();
        display.stop();
      }
    };
  }
};

// ---- Firefox: puppeteer's page, with Playwright's argument order ---------------------------------

// A tab in the background gets no animation frames, so the game's loop waits there: every
// call first brings its tab to the front, as the player switching tabs would.
class PuppeteerTab {
  static current = null;

  constructor(page) {
    this.page = page;
    this.closed = false;
    PuppeteerTab.current = this;
    const tab = this;
    const inFront = (device, names) => Object.fromEntries(names.map((name) =>
      [name, async (...args) => { await tab.front(); return device[name](...args); }]));
    this.mouse = inFront(page.mouse, ["click", "move", "down", "up"]);
    this.keyboard = inFront(page.keyboard, ["press", "type", "down", "up"]);
    this.touchscreen = inFront(page.touchscreen, ["tap"]);
  }
  async front() {
    if (PuppeteerTab.current !== this) {
      await this.page.bringToFront();
      PuppeteerTab.current = this;
    }
  }
  async goto(url) { await this.front(); return this.page.goto(url); }
  async reload() { await this.front(); return this.page.reload(); }
  async evaluate(fn, arg) { await this.front(); return this.page.evaluate(fn, arg); }
  async waitForFunction(fn, arg, { timeout = 30000 } = {}) {
    await this.front();
    return this.page.waitForFunction(fn, { timeout, polling: 50 }, arg);
  }
  async click(selector) { await this.front(); return this.page.click(selector); }
  locator(selector) {
    const tab = this;
    return { async boundingBox() { await tab.front(); return (await tab.page.$(selector)).boundingBox(); } };
  }
  async resize(width, height) { await this.front(); return this.page.setViewport({ width, height }); }
  async screenshot({ path: file }) { await this.front(); return this.page.screenshot({ path: file }); }
  async close() {
    this.closed = true;
    PuppeteerTab.current = null;
    await this.page.close({ runBeforeUnload: false });
  }
}

// ---- WebKitGTK: WebDriver classic, one tab in front at a time ------------------------------------

const KEYS = { Escape: Key.ESCAPE, Enter: Key.ENTER, Space: Key.SPACE, Tab: Key.TAB };

class WebDriverTab {
  static current = null;

  constructor(driver, handle) {
    this.driver = driver;
    this.handle = handle;
    this.closed = false;
    this.chrome = null; // what the window's toolbar and borders take, once measured
    WebDriverTab.current = this;
    const tab = this;
    this.mouse = {
      async click(x, y) {
        await tab.front();
        await driver.actions({ async: true })
          .move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 })
          .press().release().perform();
      }
    };
    this.keyboard = {
      async press(key) {
        await tab.front();
        const k = KEYS[key] ?? key;
        await driver.actions({ async: true }).keyDown(k).keyUp(k).perform();
      }
    };
    this.touchscreen = {
      async tap(x, y) {
        await tab.front();
        const finger = new Pointer("finger", Pointer.Type.TOUCH);
        await driver.actions({ async: true })
          .insert(finger, finger.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 }),
            finger.press(), finger.release())
          .perform();
      }
    };
  }

  async front() {
    if (WebDriverTab.current !== this) {
      await this.driver.switchTo().window(this.handle);
      WebDriverTab.current = this;
    }
  }

  async goto(url) {
    await this.front();
    await this.driver.get(url);
  }

  async reload() {
    await this.front();
    await this.driver.navigate().refresh();
  }

  // The function runs in the page with `arg`; a promise it returns is waited for.
  async evaluate(fn, arg) {
    await this.front();
    const answer = await this.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       try {
         Promise.resolve((${fn})(arguments[0])).then(
           (value) => done({ value: value === undefined ? null : value }),
           (e) => done({ error: String(e && e.stack || e) }));
       } catch (e) {
         done({ error: String(e && e.stack || e) });
       }`,
      arg === undefined ? null : arg
    );
    if (answer.error) {
      throw new Error(`in the page: ${answer.error}`);
    }
    return answer.value;
  }

  async waitForFunction(fn, arg, { timeout = 30000 } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, arg);
      if (value) {
        return value;
      }
      if (Date.now() > deadline) {
        throw new Error(`timed out after ${timeout} ms waiting for ${String(fn).slice(0, 120)}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  async click(selector) {
    await this.front();
    const r = await this.locator(selector).boundingBox();
    await this.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
  }

  locator(selector) {
    return {
      boundingBox: () => this.evaluate((s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
      }, selector)
    };
  }

  // MiniBrowser's window holds its toolbar above the page: the window is made larger by what
  // that takes (measured at the first size), so that the page itself gets width x height, or
  // as near as the window's smallest width allows.
  async resize(width, height) {
    await this.front();
    const window = this.driver.manage().window();
    if (this.chrome === null) {
      await window.setRect({ width, height });
      const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
      this.chrome = { width: width - inner[0], height: height - inner[1] };
    }
    await window.setRect({ width: width + this.chrome.width, height: height + this.chrome.height });
  }

  async screenshot({ path: file }) {
    await this.front();
    fs.writeFileSync(file, Buffer.from(await this.driver.takeScreenshot(), "base64"));
  }

  async close() {
    await this.front();
    this.closed = true;
    await this.driver.close();
    WebDriverTab.current = null;
  }
}

// ---- Processes for WebKitGTK -------------------------------------------------------------------

// A private X server for MiniBrowser (which needs one even when nothing is looked at).
async function startXvfb() {
  const answer = fs.mkdtempSync(path.join(os.tmpdir(), "romika-xvfb-"));
  const file = path.join(answer, "display");
  const fd = fs.openSync(file, "w");
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "ignore", fd]
  });
  fs.closeSync(fd);
  const deadline = Date.now() + 10000;
  while (!/^[0-9]+\n?$/.test(fs.readFileSync(file, "utf8"))) {
    if (Date.now() > deadline || xvfb.exitCode !== null) {
      xvfb.kill();
      throw new Error("Xvfb named no display within 10 s");
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const name = ":" + fs.readFileSync(file, "utf8").trim();
  fs.rmSync(answer, { recursive: true, force: true });
  return { name, stop: () => xvfb.kill() };
}

async function freePort() {
  const net = await import("node:net");
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, child) {
  const net = await import("node:net");
  let stderr = "";
  child.stderr.on("data", (d) => { stderr += d; });
  const deadline = Date.now() + 10000;
  for (;;) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
      socket.once("error", () => resolve(false));
    });
    if (open) {
      return;
    }
    if (child.exitCode !== null || Date.now() > deadline) {
      throw new Error(`${WEBKIT_DRIVER} did not listen on port ${port}: ${stderr}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
