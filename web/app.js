// The hosting page of the web game. The game draws only shapes into the canvas and hands this
// page a JSON state record whenever it changes (window.__veltoGameUi.setState); the page draws
// the menu, the header, the board's texts, the feedback box and the dialogs from it, and its
// buttons queue action words that the game takes one per frame (consumeAction).
// Every text from the game is set with textContent.
(function () {
  "use strict";

  var GAME_WIDTH = 1440;
  var SESSION_FILE = "/romika/session_logs/orvel_73_romika_sessions.csv";
  var MAX_PENDING = 16;

  var canvas = document.getElementById("canvas");
  var frame = document.getElementById("frame");
  var layer = document.getElementById("layer");
  var el = function (id) {
    return document.getElementById(id);
  };
  var hud = el("hud");
  var hudLeft = el("hud-left");
  var hudCenter = el("hud-center");
  var hudRight = el("hud-right");
  var blocksBox = el("blocks");
  var toast = el("toast");
  var menu = el("menu");
  var menuStatus = el("menu-status");
  var modal = el("modal");
  var modalKicker = el("modal-kicker");
  var modalTitle = el("modal-title");
  var modalBody = el("modal-body");
  var modalLines = el("modal-lines");
  var modalPrimary = el("modal-primary");
  var modalSecondary = el("modal-secondary");
  var notice = el("notice");

  var scale = 1;
  var payload = null; // the last state record shown
  var pending = []; // action words not yet taken by the game
  var runtimeReady = false;

  // ---- Canvas metrics: where the canvas is and where the pointer was last -------------------

  var metrics = {};
  window.__veltoCanvasMetrics = metrics;

  function finite(v) {
    return typeof v === "number" && isFinite(v);
  }

  function pointOf(event) {
    if (!event) {
      return null;
    }
    var list = event.changedTouches && event.changedTouches.length ? event.changedTouches : event.touches;
    var p = list && list.length ? list[0] : event;
    return finite(p.clientX) && finite(p.clientY) ? { x: p.clientX, y: p.clientY } : null;
  }

  function updateMetrics(event) {
    var r = canvas.getBoundingClientRect();
    metrics.left = r.left;
    metrics.top = r.top;
    metrics.width = r.width;
    metrics.height = r.height;
    metrics.viewportWidth = window.innerWidth;
    metrics.viewportHeight = window.innerHeight;
    var p = pointOf(event);
    if (p) {
      metrics.clientX = p.x;
      metrics.clientY = p.y;
    }
  }

  // Capture phase on window: the position is recorded before the game's handlers on the
  // canvas see the event.
  ["pointerdown", "pointermove", "pointerup", "mousedown", "mousemove", "mouseup",
    "touchstart", "touchmove", "touchend"].forEach(function (type) {
    window.addEventListener(type, updateMetrics, { capture: true, passive: true });
  });
  window.addEventListener("scroll", function () { updateMetrics(null); }, { capture: true, passive: true });
  window.addEventListener("resize", relayout);

  function relayout() {
    var r = frame.getBoundingClientRect();
    scale = r.width > 0 ? r.width / GAME_WIDTH : 1;
    layer.style.setProperty("--s", String(scale));
    updateMetrics(null);
    if (payload) {
      renderBlocks(payload.contentBlocks);
    }
  }

  // ---- The page bridge ---------------------------------------------------------------------

  function send(action) {
    if (typeof action !== "string" || action === "") {
      return;
    }
    if (pending.length >= MAX_PENDING) {
      pending.shift();
    }
    pending.push(action);
  }

  function focusCanvas() {
    try {
      canvas.focus({ preventScroll: true });
    } catch (e) {
      canvas.focus();
    }
  }

  window.__veltoGameUi = {
    setState: function (text) {
      var next;
      try {
        next = JSON.parse(text);
      } catch (e) {
        return; // a bad record changes nothing
      }
      if (!next || typeof next !== "object") {
        return;
      }
      try {
        render(next);
        payload = next;
      } catch (e) {
        // keep what is shown
      }
    },
    consumeAction: function () {
      return pending.length ? pending.shift() : null;
    },
    focusCanvas: focusCanvas
  };

  // ---- Drawing the state record ------------------------------------------------------------

  function str(v) {
    return typeof v === "string" ? v : "";
  }

  function lines(v) {
    return Array.isArray(v) ? v.filter(function (x) { return typeof x === "string"; }) : [];
  }

  function num(v, fallback) {
    return finite(v) ? v : fallback;
  }

  function cssColor(v, fallback) {
    return typeof v === "string" && /^#[0-9a-fA-F]{6}$/.test(v) ? v : fallback;
  }

  function setText(node, text) {
    if (node.textContent !== text) {
      node.textContent = text;
    }
  }

  function show(node, visible) {
    node.hidden = !visible;
  }

  // The feedback box has no colour in the record; the game's three feedback texts say it.
  var TOAST_TONES = {
    "맞았습니다.": "success",
    "다 하셨습니다.": "success",
    "차례가 다릅니다. 다시 떠올려 보세요.": "error"
  };

  function renderBlocks(blocks) {
    var list = Array.isArray(blocks) ? blocks : [];
    while (blocksBox.children.length > list.length) {
      blocksBox.removeChild(blocksBox.lastChild);
    }
    while (blocksBox.children.length < list.length) {
      var div = document.createElement("div");
      div.className = "block";
      blocksBox.appendChild(div);
    }
    for (var i = 0; i < list.length; i++) {
      var b = list[i] && typeof list[i] === "object" ? list[i] : {};
      var node = blocksBox.children[i];
      var st = node.style;
      var padX = num(b.paddingX, 0) * scale;
      var padY = num(b.paddingY, 0) * scale;
      st.left = num(b.x, 0) * scale + "px";
      st.top = num(b.y, 0) * scale + "px";
      st.width = Math.max(0, num(b.w, 0)) * scale + "px";
      st.height = Math.max(0, num(b.h, 0)) * scale + "px";
      st.padding = padY + "px " + padX + "px";
      st.fontSize = Math.max(0, num(b.fontSize, 32)) * scale + "px";
      st.fontWeight = String(Math.min(1000, Math.max(1, num(b.fontWeight, 400))));
      st.lineHeight = String(num(b.lineHeight, 1.2));
      st.color = cssColor(b.color, "#30323e");
      st.backgroundColor = cssColor(b.bgColor, "transparent");
      var border = cssColor(b.borderColor, "");
      st.border = border ? Math.max(1, 2 * scale) + "px solid " + border : "0";
      setText(node, typeof b.text === "string" ? b.text : String(b.text === undefined ? "" : b.text));
    }
  }

  function render(p) {
    var menuVisible = p.menuVisible === true;
    var hudVisible = p.hudVisible === true;
    var modalVisible = p.modalVisible === true;
    var blockPointer = p.blockPointer === true;

    show(notice, false);

    show(menu, menuVisible);
    if (menuVisible && !(payload && payload.menuVisible === true)) {
      setText(menuStatus, "");
      focusCanvas(); // I and Space on the menu go to the game
    }

    show(hud, hudVisible);
    setText(hudLeft, lines(p.leftLines).join("\n"));
    setText(hudCenter, str(p.centerLine));
    setText(hudRight, lines(p.rightLines).join("\n"));

    renderBlocks(p.contentBlocks);

    var toastText = str(p.toastText);
    show(toast, toastText !== "");
    setText(toast, toastText);
    toast.className = TOAST_TONES[toastText] || "";

    show(modal, modalVisible);
    setText(modalKicker, str(p.modalKicker));
    setText(modalTitle, str(p.modalTitle));
    setText(modalBody, str(p.modalBody));
    setText(modalLines, lines(p.modalLines).join("\n"));
    setText(modalPrimary, str(p.primaryLabel));
    modalPrimary.dataset.action = str(p.primaryAction);
    var secondary = str(p.secondaryAction);
    show(modalSecondary, secondary !== "");
    setText(modalSecondary, str(p.secondaryLabel));
    modalSecondary.dataset.action = secondary;

    // Presses on the menu and dialogs must not reach the canvas, where any press acts.
    layer.classList.toggle("blocking", blockPointer);
    canvas.classList.toggle("blocked", blockPointer);
  }

  // ---- Buttons -----------------------------------------------------------------------------

  el("start-button").addEventListener("click", function () {
    send("start");
  });
  modalPrimary.addEventListener("click", function () {
    send(modalPrimary.dataset.action || "");
  });
  modalSecondary.addEventListener("click", function () {
    send(modalSecondary.dataset.action || "");
  });

  el("download-button").addEventListener("click", function () {
    var data = null;
    try {
      if (runtimeReady && window.Module && window.Module.FS) {
        data = window.Module.FS.readFile(SESSION_FILE);
      }
    } catch (e) {
      data = null; // no session written yet
    }
    if (!data || !data.length) {
      setText(menuStatus, "아직 저장된 기록이 없습니다.");
      focusCanvas();
      return;
    }
    var url = URL.createObjectURL(new Blob([data], { type: "text/csv;charset=utf-8" }));
    var a = document.createElement("a");
    a.href = url;
    a.download = SESSION_FILE.slice(SESSION_FILE.lastIndexOf("/") + 1);
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    setText(menuStatus, "기록 파일을 내려받았습니다.");
    focusCanvas();
  });

  // Clicking the canvas gives it the keyboard, as the game's keys need.
  canvas.addEventListener("pointerdown", function () { focusCanvas(); });

  // ---- Leaving the page: the running session is written before the tab goes -----------------

  function pageHidden() {
    try {
      if (runtimeReady && window.Module && typeof window.Module._romika_page_hidden === "function") {
        window.Module._romika_page_hidden();
      }
    } catch (e) {
      // the page is going away; nothing else to do
    }
  }
  window.addEventListener("pagehide", pageHidden);
  window.addEventListener("beforeunload", pageHidden);

  // ---- The emscripten module ---------------------------------------------------------------

  function fail() {
    if (!payload) {
      setText(notice, "게임을 불러오지 못했습니다. 페이지를 새로 고쳐 주세요.");
      show(notice, true);
    }
  }
  window.addEventListener("error", fail);

  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      runtimeReady = true;
      registerOfflineWorker();
    },
    onAbort: fail
  };

  // ---- Offline and installable: the service worker -----------------------------------------
  // sw.js keeps every file of this build in the browser, so that the game starts without a
  // network and can be installed as an app (romika.webmanifest). Registered once the game has
  // loaded, so that its copy of the build does not share a slow link with the first download.
  // A new build takes over at the next start, never in an open window (see sw.js).

  function registerOfflineWorker() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) {
      return; // plain http from another host: the game runs, only online
    }
    navigator.serviceWorker.register("sw.js").catch(function (e) {
      console.warn("the game could not be kept for offline use: " + e);
    });
  }

  relayout();
})();
