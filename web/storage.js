// The finished sessions in the browser, kept so that no row is lost across tabs, reloads and
// closed tabs. Each row the game writes is its own IndexedDB record, keyed by the tab that
// wrote it and a count in that tab, so two tabs never write the same key; the session file is
// built from all of them in the order the sessions ended, with the header once.
//
// A closing tab does not wait for IndexedDB's asynchronous writes: as the page is hidden, the
// rows not yet known to be written are also put aside in localStorage, which is written at
// once, and put into IndexedDB at the next start (by their keys, so twice is the same as once).
// Rows kept by earlier builds of the game (one session file in the emscripten file system's
// IndexedDB database, and its copy in localStorage) are carried over at the first start.
//
// Without usable storage (no IndexedDB, or a full one) the game plays on; the page says that
// sessions cannot be kept, and the download offers the rows of this visit.
//
// A browser may clear a site's storage when space runs short (and Safari after days without a
// visit), unless the site's storage is persistent: the page asks for that after the first
// session that finishes in a visit, or when it is installed as an app; never before the player
// has played, since some browsers ask their user.
//
// Rows of a session file brought in (the desktop's, or another browser's download) are added
// in one transaction, all or none, each only when no kept row has the same text.
//
// window.romikaSessions:
//   state()           "loading", then "ready", "unavailable" (no database) or "failing" (a
//                     write failed; "ready" again once one succeeds)
//   keep(header, rows) rows the game has just written (each ended by CR LF)
//   csv()             a promise of the whole session file ("" when there is no row)
//   putAside()        the copy for a closing page
//   onChange(fn)      fn() whenever state() changes
//   askToKeep()       asks the browser to keep this site's storage (once a visit)
//   keeping()         a promise of { state, persisted: true, false or null (the browser cannot
//                     say), sinceDownload: sessions that ended after the last download }
//   markDownloaded(text) the file `text` (from csv()) was saved
//   bringIn(header, rows) a promise of { added, already } for rows [{ row, ended }] of a file
//                     brought in; rejected, with nothing written, when the storage fails
(function () {
  "use strict";

  var DB_NAME = "romika-sessions";
  var ROWS = "rows";
  var META = "meta";
  var ASIDE_PREFIX = "romika-aside:";
  // What earlier builds left: the emscripten file system's database and the copy of the file.
  var OLD_DB = "/romika";
  var OLD_STORE = "FILE_DATA";
  var OLD_FILE = "/romika/session_logs/orvel_73_romika_sessions.csv";
  var OLD_SAVED = "romika-saved:" + OLD_FILE;

  var state = "loading";
  var listeners = [];
  var db = null;
  var tab = tabId();
  var count = 0;
  var lastEnded = 0;
  var visit = []; // the records of this visit, in order
  var unconfirmed = {}; // id -> record not yet known to be in IndexedDB
  var asideKept = false; // a copy of this tab's rows is in localStorage
  var writing = false;
  var writeAgain = false;
  var asked = false; // for persistent storage, in this visit
  var brought = 0; // records brought in by this tab
  var newestInFile = 0; // `ended` of the newest record of the last file csv() built
  var downloadedUpTo = 0; // ... of the last file saved, when there is no database
  var BROUGHT = "brought:";
  var DOWNLOADED = "downloaded-up-to";

  function tabId() {
    var bytes = new Uint8Array(8);
    try {
      window.crypto.getRandomValues(bytes);
    } catch (e) {
      for (var i = 0; i < bytes.length; i++) {
        bytes[i] = Math.floor(Math.random() * 256);
      }
    }
    var hex = "";
    for (var j = 0; j < bytes.length; j++) {
      hex += (bytes[j] + 256).toString(16).slice(1);
    }
    return Date.now().toString(36) + "-" + hex;
  }

  function setState(next) {
    if (state === next) {
      return;
    }
    state = next;
    listeners.forEach(function (fn) {
      try {
        fn();
      } catch (e) {
        // a listener's fault is its own
      }
    });
  }

  function isQuotaError(e) {
    return Boolean(e) && (e.name === "QuotaExceededError" || e.code === 22);
  }

  // ---- Records and the session file --------------------------------------------------------

  function pad(n) {
    return ("00000000" + n).slice(-9);
  }

  function byEnd(a, b) {
    if (a.ended !== b.ended) {
      return a.ended - b.ended;
    }
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
  }

  function isRecord(r) {
    return Boolean(r) && typeof r.id === "string" && typeof r.row === "string" &&
      typeof r.header === "string" && typeof r.ended === "number" && isFinite(r.ended);
  }

  // The session file of `records`: the newest header once, then the rows by end.
  function fileText(records) {
    if (records.length === 0) {
      return "";
    }
    var sorted = records.slice().sort(byEnd);
    var text = sorted[sorted.length - 1].header + "\r\n";
    sorted.forEach(function (r) {
      text += r.row + "\r\n";
    });
    return text;
  }

  function linesOf(text) {
    return text.split("\r\n").filter(function (line) {
      return line !== "";
    });
  }

  // ---- IndexedDB, each step a promise ------------------------------------------------------

  function request(req) {
    return new Promise(function (resolve, reject) {
      req.onsuccess = function () {
        resolve(req.result);
      };
      req.onerror = function () {
        reject(req.error);
      };
    });
  }

  function done(tx) {
    return new Promise(function (resolve, reject) {
      tx.oncomplete = function () {
        resolve();
      };
      tx.onerror = function () {
        reject(tx.error);
      };
      tx.onabort = function () {
        reject(tx.error || new Error("aborted"));
      };
    });
  }

  function openRows() {
    var req = window.indexedDB.open(DB_NAME, 1);
    req.onupgradeneeded = function () {
      var d = req.result;
      if (!d.objectStoreNames.contains(ROWS)) {
        d.createObjectStore(ROWS, { keyPath: "id" });
      }
      if (!d.objectStoreNames.contains(META)) {
        d.createObjectStore(META);
      }
    };
    return request(req).then(function (d) {
      // A later build that changes the database must not wait for this tab.
      d.onversionchange = function () {
        d.close();
        db = null;
      };
      return d;
    });
  }

  // The session file an earlier build kept, "" when there is none. Opening a database that
  // does not exist would make it: the opening is stopped before it does.
  function oldFileText() {
    return new Promise(function (resolve) {
      var req;
      try {
        req = window.indexedDB.open(OLD_DB);
      } catch (e) {
        resolve("");
        return;
      }
      req.onupgradeneeded = function (event) {
        if (event.oldVersion === 0) {
          req.transaction.abort();
        }
      };
      req.onerror = function (event) {
        if (event && event.preventDefault) {
          event.preventDefault();
        }
        resolve("");
      };
      req.onsuccess = function () {
        var old = req.result;
        var finish = function (text) {
          old.close();
          resolve(text);
        };
        if (!old.objectStoreNames.contains(OLD_STORE)) {
          finish("");
          return;
        }
        try {
          request(old.transaction(OLD_STORE, "readonly").objectStore(OLD_STORE).get(OLD_FILE))
            .then(function (entry) {
              var contents = entry && entry.contents;
              finish(contents ? new TextDecoder().decode(contents) : "");
            }, function () {
              finish("");
            });
        } catch (e) {
          finish("");
        }
      };
    });
  }

  function localGet(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }

  // The rows of the earlier build's file, then those of its copy that the file lacks (a row
  // that is n times in the copy and m times in the file is added n - m times), as records
  // older than any this build writes.
  function oldRecords(fileTextNow, savedText) {
    var fileLines = linesOf(fileTextNow);
    var savedLines = linesOf(savedText || "");
    var header = fileLines[0] || savedLines[0];
    if (!header) {
      return [];
    }
    var rows = fileLines.slice(1);
    var unmatched = {};
    rows.forEach(function (row) {
      unmatched[row] = (unmatched[row] || 0) + 1;
    });
    savedLines.slice(1).forEach(function (row) {
      if (unmatched[row] > 0) {
        unmatched[row] -= 1;
      } else {
        rows.push(row);
      }
    });
    return rows.map(function (row, i) {
      return { id: "earlier:" + pad(i), header: header, row: row, ended: i };
    });
  }

  // The copies put aside by closed tabs: key -> records.
  function asideCopies() {
    var copies = {};
    try {
      for (var i = 0; i < window.localStorage.length; i++) {
        var key = window.localStorage.key(i);
        if (key && key.indexOf(ASIDE_PREFIX) === 0 && key !== ASIDE_PREFIX + tab) {
          var list = null;
          try {
            list = JSON.parse(window.localStorage.getItem(key));
          } catch (e) {
            list = null; // a damaged copy is left as it is
          }
          if (Array.isArray(list)) {
            copies[key] = list.filter(isRecord);
          }
        }
      }
    } catch (e) {
      // no localStorage: nothing was put aside
    }
    return copies;
  }

  // Puts the copies of closed tabs and, once, the earlier build's rows into the database: at
  // the start, and before a download (a tab may have closed meanwhile).
  function mergeIn(d) {
    var copies = asideCopies();
    return request(d.transaction(META, "readonly").objectStore(META).get("earlier-rows"))
      .then(function (carried) {
        return carried ? null : oldFileText().then(function (text) {
          return oldRecords(text, localGet(OLD_SAVED));
        });
      })
      .then(function (earlier) {
        var keys = Object.keys(copies);
        if (earlier === null && keys.length === 0) {
          return undefined; // nothing to put in
        }
        var tx = d.transaction([ROWS, META], "readwrite");
        var rows = tx.objectStore(ROWS);
        var put = (earlier || []).slice();
        keys.forEach(function (key) {
          put.push.apply(put, copies[key]);
        });
        put.forEach(function (r) {
          rows.put(r);
        });
        tx.objectStore(META).put(true, "earlier-rows");
        return done(tx).then(function () {
          wrote(put);
          // Removed only once in the database; a copy rewritten meanwhile by its tab (one that
          // came back from the browser's page cache) is kept.
          keys.forEach(function (key) {
            try {
              var now = JSON.parse(window.localStorage.getItem(key));
              if (Array.isArray(now) && now.filter(isRecord).every(function (r) {
                return copies[key].some(function (c) { return c.id === r.id; });
              })) {
                window.localStorage.removeItem(key);
              }
            } catch (e) {
              // kept; putting it in again adds nothing
            }
          });
        });
      });
  }

  function allRecords(d) {
    return request(d.transaction(ROWS, "readonly").objectStore(ROWS).getAll()).then(function (list) {
      return list.filter(isRecord);
    });
  }

  // Reading every record takes long with years of sessions (about a fifth of a second for
  // 10,000 on the development machine), and the records dialog reads them each time it opens;
  // so the records read are kept, and this tab's own writes are added to them. Each tab tells
  // the others when it writes, and they read afresh at their next need. Without
  // BroadcastChannel the records are read every time.
  var known = null; // id -> record, as in the database; null: read at the next need
  var readings = 0; // counts the times `known` was given up: a read begun before is not kept
  var channel = null;

  function forget() {
    known = null;
    readings += 1;
  }

  try {
    channel = new window.BroadcastChannel(DB_NAME);
    channel.onmessage = forget;
  } catch (e) {
    channel = null;
  }

  // This tab has written `records` into the database.
  function wrote(records) {
    if (known) {
      records.forEach(function (r) {
        known[r.id] = r;
      });
    }
    try {
      if (channel) {
        channel.postMessage("rows");
      }
    } catch (e) {
      forget(); // the others may not hear of it; this tab reads afresh too
    }
  }

  function storedRecords(d) {
    if (known && channel) {
      return Promise.resolve(Object.keys(known).map(function (id) {
        return known[id];
      }));
    }
    var reading = readings;
    return allRecords(d).then(function (list) {
      if (channel && reading === readings) {
        known = {};
        list.forEach(function (r) {
          known[r.id] = r;
        });
      }
      return list;
    });
  }

  // ---- Writing this visit's rows -----------------------------------------------------------

  function pendingRecords() {
    return Object.keys(unconfirmed).map(function (id) {
      return unconfirmed[id];
    }).sort(byEnd);
  }

  function writeAside() {
    var key = ASIDE_PREFIX + tab;
    var pending = pendingRecords();
    try {
      if (pending.length > 0) {
        window.localStorage.setItem(key, JSON.stringify(pending));
      } else {
        window.localStorage.removeItem(key);
      }
    } catch (e) {
      // no room in localStorage either: the rows are in this visit's download
    }
  }

  // Writes every row not yet written; one write at a time, another after it when rows came
  // meanwhile.
  function flush() {
    if (!db || writing) {
      writeAgain = writing;
      return;
    }
    var pending = pendingRecords();
    if (pending.length === 0) {
      return;
    }
    writing = true;
    var finished = function (ok, error) {
      writing = false;
      if (ok) {
        wrote(pending);
        pending.forEach(function (r) {
          delete unconfirmed[r.id];
        });
        if (asideKept) {
          writeAside();
        }
        setState("ready");
      } else {
        if (!isQuotaError(error)) {
          console.warn("a session row could not be kept: " + error);
        }
        setState("failing");
      }
      if (ok && writeAgain) {
        writeAgain = false;
        flush();
      }
    };
    try {
      var tx = db.transaction(ROWS, "readwrite");
      var rows = tx.objectStore(ROWS);
      pending.forEach(function (r) {
        rows.put(r);
      });
      done(tx).then(function () {
        finished(true);
      }, function (e) {
        finished(false, e);
      });
    } catch (e) {
      finished(false, e);
    }
  }

  function keep(headerText, rowsText) {
    var header = linesOf(String(headerText))[0] || "";
    linesOf(String(rowsText)).forEach(function (row) {
      lastEnded = Math.max(Date.now(), lastEnded + 1);
      var record = { id: tab + ":" + pad(count), header: header, row: row, ended: lastEnded };
      count += 1;
      visit.push(record);
      unconfirmed[record.id] = record;
    });
    if (asideKept) {
      writeAside();
    }
    flush();
    askToKeep(); // the player has played: now the browser may be asked to keep the rows
  }

  function putAside() {
    if (state === "unavailable" || (pendingRecords().length === 0 && !asideKept)) {
      return;
    }
    asideKept = true;
    writeAside();
  }

  // Every record kept: the database's (with the copies of closed tabs put in first), those
  // copies themselves in case that failed, and this visit's, each once.
  function everyRecord() {
    var stored = db ? mergeIn(db).catch(function () {
      // the copies are added below
    }).then(function () {
      return storedRecords(db);
    }).catch(function () {
      return [];
    }) : Promise.resolve([]);
    return stored.then(function (records) {
      var copies = db ? asideCopies() : {};
      var seen = {};
      var all = [];
      var add = function (r) {
        if (!seen[r.id]) {
          seen[r.id] = true;
          all.push(r);
        }
      };
      records.forEach(add);
      Object.keys(copies).forEach(function (key) {
        copies[key].forEach(add);
      });
      visit.forEach(add);
      return all;
    });
  }

  function csv() {
    return everyRecord().then(function (all) {
      newestInFile = all.reduce(function (m, r) {
        return Math.max(m, r.ended);
      }, 0);
      return fileText(all);
    });
  }

  // ---- Keeping the storage: persistence and the last download ------------------------------

  function storageManager() {
    var manager = navigator.storage;
    return manager && typeof manager.persist === "function" && typeof manager.persisted === "function"
      ? manager : null;
  }

  function askToKeep() {
    var manager = storageManager();
    if (asked || !manager) {
      return;
    }
    asked = true;
    manager.persisted().then(function (kept) {
      return kept || manager.persist();
    }).catch(function () {
      return false; // the browser keeps the rows as best it can
    });
  }

  function metaGet(key) {
    return request(db.transaction(META, "readonly").objectStore(META).get(key));
  }

  function keeping() {
    var manager = storageManager();
    var persisted = manager ? manager.persisted().then(Boolean, function () {
      return null;
    }) : Promise.resolve(null);
    var upTo = db ? metaGet(DOWNLOADED).then(function (v) {
      return typeof v === "number" ? v : 0;
    }, function () {
      return downloadedUpTo;
    }) : Promise.resolve(downloadedUpTo);
    return Promise.all([persisted, upTo, everyRecord()]).then(function (got) {
      // Rows brought in were in a file already; they are not sessions waiting for one.
      var since = got[2].filter(function (r) {
        return r.ended > got[1] && r.id.indexOf(BROUGHT) !== 0;
      }).length;
      return { state: state, persisted: got[0], sinceDownload: since };
    });
  }

  function markDownloaded() {
    downloadedUpTo = Math.max(downloadedUpTo, newestInFile);
    if (!db) {
      return;
    }
    try {
      var tx = db.transaction(META, "readwrite");
      tx.objectStore(META).put(downloadedUpTo, DOWNLOADED);
      done(tx).catch(function () {
        // only the reminder counts from an older download
      });
    } catch (e) {
      // likewise
    }
  }

  // ---- Rows brought in from a file ---------------------------------------------------------

  // Milliseconds of a local "YYYY-MM-DDTHH:MM:SS", the clock this browser's rows are kept by.
  function endedOf(text) {
    var m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})$/.exec(String(text));
    if (!m) {
      return 0;
    }
    var d = new Date(0);
    d.setFullYear(+m[1], +m[2] - 1, +m[3]);
    d.setHours(+m[4], +m[5], +m[6], 0);
    return d.getTime();
  }

  function bringIn(header, rows) {
    if (!db) {
      return Promise.reject(new Error("no storage"));
    }
    return everyRecord().then(function (all) {
      var kept = {};
      all.forEach(function (r) {
        kept[r.row] = true;
      });
      var fresh = [];
      var already = 0;
      rows.forEach(function (r) {
        if (!r || typeof r.row !== "string" || r.row === "") {
          return;
        }
        if (kept[r.row]) {
          already += 1;
          return;
        }
        kept[r.row] = true;
        fresh.push({ id: BROUGHT + tab + ":" + pad(brought + fresh.length), header: String(header),
          row: r.row, ended: endedOf(r.ended) });
      });
      if (fresh.length === 0) {
        return { added: 0, already: already };
      }
      return new Promise(function (resolve, reject) {
        var tx;
        try {
          tx = db.transaction(ROWS, "readwrite");
        } catch (e) {
          reject(e);
          return;
        }
        var finished = done(tx);
        try {
          var store = tx.objectStore(ROWS);
          fresh.forEach(function (r) {
            store.put(r);
          });
        } catch (e) {
          // One transaction: what was put before the failure goes with it.
          try {
            tx.abort();
          } catch (ignored) {
            // aborted already
          }
          finished.catch(function () {});
          reject(e);
          return;
        }
        finished.then(function () {
          wrote(fresh);
          brought += fresh.length;
          resolve({ added: fresh.length, already: already });
        }, reject);
      });
    });
  }

  // ---- The start ---------------------------------------------------------------------------

  function start() {
    var opened;
    try {
      if (!window.indexedDB) {
        throw new Error("no IndexedDB");
      }
      opened = openRows();
    } catch (e) {
      opened = Promise.reject(e);
    }
    opened.then(function (d) {
      db = d;
      return mergeIn(d).then(function () {
        return "ready";
      }, function (e) {
        // The copies stay where they are for the next start.
        return isQuotaError(e) ? "failing" : "ready";
      });
    }).then(function (next) {
      return storedRecords(db).then(function (records) {
        // This tab's rows end after every kept one, even with the clock set back; rows brought
        // in keep their own times and are left out, so that one dated ahead does not carry
        // every later session along.
        records.forEach(function (r) {
          if (r.id.indexOf(BROUGHT) !== 0) {
            lastEnded = Math.max(lastEnded, r.ended);
          }
        });
        setState(next);
        flush(); // rows written before the storage had answered
      });
    }).catch(function (e) {
      console.warn("sessions cannot be kept in this browser: " + e);
      db = null;
      setState("unavailable");
    });
  }

  window.romikaSessions = {
    state: function () {
      return state;
    },
    keep: keep,
    csv: csv,
    putAside: putAside,
    onChange: function (fn) {
      listeners.push(fn);
    },
    askToKeep: askToKeep,
    keeping: keeping,
    markDownloaded: markDownloaded,
    bringIn: bringIn
  };

  start();
})();
