// The game's service worker: keeps every file of one build in the browser's cache, so that
// the game starts and plays without a network, and serves them from there first.
//
// The build (scripts/build-web.sh, tools/web_site.py) writes the BUILD line below: its version
// (a hash of the built files) and each file with its SHA-256, so a new build is a new worker
// and a new cache, and a cache never holds files of two builds.
//
// Updates: the browser looks for a changed sw.js when the game is opened. A new build is then
// downloaded in the background into its own cache while the open window goes on with the build
// it started with (no skipWaiting: a game is never swapped out under the player). Once no
// window of the game is open any more, the new worker takes over, so the next start runs the
// new build; it deletes the caches of older builds as it does.
"use strict";

const BUILD = null; // written by the build

const CACHE_PREFIX = "romika-";
const CACHE = BUILD ? CACHE_PREFIX + BUILD.version : null;

self.addEventListener("install", (event) => {
  if (!BUILD) {
    return; // an unbuilt copy of this file keeps nothing
  }
  event.waitUntil(precache());
});

// Every file, fetched past the HTTP cache's unchecked copies and checked against its hash:
// a server still half-way through publishing fails the install, and the old build stays.
async function precache() {
  const cache = await caches.open(CACHE);
  await Promise.all(BUILD.files.map(async (file) => {
    const response = await fetch(new Request(file.url, { cache: "no-cache", integrity: file.integrity }));
    if (!response.ok) {
      throw new Error(`${file.url}: ${response.status}`);
    }
    await cache.put(file.url, response);
  }));
}

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE) {
        await caches.delete(name);
      }
    }
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (!CACHE || request.method !== "GET") {
    return;
  }
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return;
  }
  // The game's own address is its page.
  const key = url.pathname === scope.pathname ? new URL("index.html", scope).href : url.href;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(key, { ignoreSearch: true, ignoreVary: true });
    return hit || fetch(request);
  })());
});
