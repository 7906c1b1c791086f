// The hosting page of the web game. The game draws only shapes into the canvas and hands this
// page a JSON state record whenever it changes (window.__veltoGameUi.setState); the page draws
// the menu, the header, the board's texts, the feedback box and the dialogs from it, and its
// buttons queue action words that the game takes one per frame (consumeAction).
// Every text from the game is set with textContent.
//
// The canvas is shown whole at the largest scale the window allows. Its size in the game's own
// pixels is the canvas's width and height, which the game sets (1440 x 900 on a wide window,
// an upright shape on an upright one); everything over it is placed in those pixels times the
// scale, and no text is set smaller than the window's kind allows.
(function () {
  "use strict";

  var SESSION_FILE = "/romika/session_logs/orvel_73_romika_sessions.csv";
  var MAX_PENDING = 16;

  var root = document.documentElement;
  var canvas = document.getElementById("canvas");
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
  var announcer = el("announcer");
  var menu = el("menu");
  var menuStatus = el("menu-status");
  var menuStorage = el("menu-storage");
  var modal = el("modal");
  var modalKicker = el("modal-kicker");
  var modalTitle = el("modal-title");
  var modalBody = el("modal-body");
  var modalLines = el("modal-lines");
  var modalPrimary = el("modal-primary");
  var modalSecondary = el("modal-secondary");
  var notice = el("notice");
  var guideDialog = el("guide-dialog");
  var guideText = el("guide-text");
  var recordsDialog = el("records-dialog");
  var recordsView = el("records-view");
  var recordsStorage = el("records-storage");
  var recordsRemind = el("records-remind");
  var recordsStatus = el("records-status");
  var recordsFile = el("records-file");

  // How the canvas is shown: its size in the game's pixels, the scale, and the smallest sizes.
  var view = { w: 1440, h: 900, s: 1, upright: false, textMin: 14, labelMin: 18, zoom: 1 };
  var payload = null; // the last state record shown
  var pending = []; // action words not yet taken by the game
  var runtimeReady = false;

  // What the game says of itself, read once it runs (romika_page_table): the words the page's
  // buttons send, the tone of each feedback text, the state record's members and their kinds.
  // The page keeps no list of its own: before the game runs there is nothing to show or send.
  var table = null;
  function gameTable() {
    if (table === null && runtimeReady && typeof window.Module._romika_page_table === "function") {
      try {
        table = JSON.parse(window.Module.UTF8ToString(window.Module._romika_page_table()));
      } catch (e) {
        table = null;
      }
    }
    return table || { actions: {}, toastTones: {}, fields: [], guideKicker: "" };
  }
  function actionWord(role) {
    var word = gameTable().actions[role];
    return typeof word === "string" ? word : "";
  }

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
    // A game started by a finger on the page's buttons is a touch game: no focus ring.
    if (event && event.type === "pointerdown") {
      metrics.touchPress = event.pointerType === "touch" ? 1 : 0;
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
  window.addEventListener("orientationchange", relayout);
  // The game gives the canvas a new size when the window turns between wide and upright.
  new MutationObserver(relayout).observe(canvas, { attributes: true, attributeFilter: ["width", "height"] });

  // The game's loop sleeps while nothing changes for it. Its own keys, presses and touches wake
  // it through its handlers on the canvas; what only the page sees wakes it here: an action
  // word queued, the window resized or turned, the tab shown again.
  function wakeGame() {
    try {
      if (runtimeReady && typeof window.Module._romika_wake === "function") {
        window.Module._romika_wake();
      }
    } catch (e) {
      // the game looks again at its next input
    }
  }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible") {
      wakeGame();
    }
  });
  window.addEventListener("pageshow", wakeGame);

  // The smallest sizes, in CSS pixels, for the kind of window: a phone held upright, a tablet
  // held upright, a phone on its side; larger windows get their sizes from the scale alone.
  function floorsFor(vw, vh) {
    if (vh > vw) {
      return vw < 600 ? { text: 18, label: 24, button: 48 } : { text: 22, label: 32, button: 56 };
    }
    return { text: 14, label: 18, button: 40 };
  }

  function relayout() {
    var vw = window.innerWidth;
    var vh = window.innerHeight;
    view.w = canvas.width > 0 ? canvas.width : 1440;
    view.h = canvas.height > 0 ? canvas.height : 900;
    view.s = Math.min(vw / view.w, vh / view.h);
    view.upright = view.h > view.w;
    var floors = floorsFor(vw, vh);
    view.textMin = floors.text;
    view.labelMin = floors.label;
    // The reader's own text size: the browser's default font size against the usual 16 px.
    var base = parseFloat(getComputedStyle(root).fontSize);
    view.zoom = Math.min(3, Math.max(1, finite(base) ? base / 16 : 1));
    var st = root.style;
    st.setProperty("--s", String(view.s));
    st.setProperty("--w", view.w + "px");
    st.setProperty("--h", view.h + "px");
    st.setProperty("--text-min", floors.text + "px");
    st.setProperty("--label-min", floors.label + "px");
    st.setProperty("--button-min", floors.button + "px");
    st.setProperty("--zoom", String(view.zoom));
    layer.classList.toggle("upright", view.upright);
    updateMetrics(null);
    fitted = {};
    if (payload) {
      renderBoardTexts(payload);
    }
    wakeGame(); // a window that turned gives the game another screen
  }

  // ---- Fitting texts into the game's rectangles --------------------------------------------

  // The box the text of `node` takes, and the box it may take (its padding box shrunk by its
  // padding).
  function inkBox(node) {
    var range = document.createRange();
    range.selectNodeContents(node);
    return range.getBoundingClientRect();
  }

  function roomOf(node) {
    var r = node.getBoundingClientRect();
    var cs = getComputedStyle(node);
    return {
      left: r.left + parseFloat(cs.paddingLeft) - 0.5,
      right: r.right - parseFloat(cs.paddingRight) + 0.5,
      top: r.top + parseFloat(cs.paddingTop) - 0.5,
      bottom: r.bottom - parseFloat(cs.paddingBottom) + 0.5
    };
  }

  function inside(a, b) {
    return a.width === 0 || (a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom);
  }

  // Sets the largest font size from `start` down to `min` at which `fits()` holds (or `min`).
  function fitFont(nodes, start, min, fits) {
    var size = Math.max(min, start);
    for (;;) {
      for (var i = 0; i < nodes.length; i++) {
        nodes[i].style.fontSize = size + "px";
      }
      if (size <= min || fits()) {
        return size;
      }
      size = Math.max(min, Math.floor(size * 0.92));
    }
  }

  var fitted = {}; // block index -> the text and box it was last fitted for

  // ---- The page bridge ---------------------------------------------------------------------

  function send(action) {
    if (typeof action !== "string" || action === "") {
      return;
    }
    if (pending.length >= MAX_PENDING) {
      pending.shift();
    }
    pending.push(action);
    wakeGame();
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
        payload = render(next);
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

  // The record as the game's table lists it: every member present, of its kind.
  function readRecord(p) {
    var r = {};
    gameTable().fields.forEach(function (field) {
      var v = p[field.name];
      r[field.name] = field.kind === "flag" ? v === true
        : field.kind === "lines" ? lines(v)
          : field.kind === "blocks" ? (Array.isArray(v) ? v : [])
            : str(v);
    });
    return r;
  }

  // The feedback box has no colour in the record: the game's table gives each text its tone.
  function toastTone(text) {
    var tone = gameTable().toastTones[text];
    return tone === "success" || tone === "error" ? tone : "";
  }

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
    var s = view.s;
    for (var i = 0; i < list.length; i++) {
      var b = list[i] && typeof list[i] === "object" ? list[i] : {};
      var node = blocksBox.children[i];
      var st = node.style;
      var text = typeof b.text === "string" ? b.text : String(b.text === undefined ? "" : b.text);
      var box = [num(b.x, 0), num(b.y, 0), Math.max(0, num(b.w, 0)), Math.max(0, num(b.h, 0))];
      st.left = box[0] * s + "px";
      st.top = box[1] * s + "px";
      st.width = box[2] * s + "px";
      st.height = box[3] * s + "px";
      st.padding = num(b.paddingY, 0) * s + "px " + num(b.paddingX, 0) * s + "px";
      st.fontWeight = String(Math.min(1000, Math.max(1, num(b.fontWeight, 400))));
      st.lineHeight = String(num(b.lineHeight, 1.2));
      st.color = cssColor(b.color, "#30323e");
      st.backgroundColor = cssColor(b.bgColor, "transparent");
      var border = cssColor(b.borderColor, "");
      st.border = border ? Math.max(1, 2 * s) + "px solid " + border : "0";
      setText(node, text);
      // A text too long for its rectangle at the game's size gets smaller, never below the
      // smallest size for labels, rather than spilling over its neighbours.
      var key = text + "|" + box.join(",") + "|" + num(b.fontSize, 32);
      if (fitted[i] !== key) {
        fitted[i] = key;
        fitFont([node], num(b.fontSize, 32) * s * view.zoom, view.labelMin, function () {
          return inside(inkBox(node), roomOf(node));
        });
      }
    }
  }

  // The header's three columns fit inside its panel side by side: all shrink together.
  function fitHud() {
    var sideStart = Math.max(view.textMin, 30 * view.s) * view.zoom;
    var centreStart = Math.max(view.textMin, (view.upright ? 30 : 44) * view.s) * view.zoom;
    var ratio = centreStart / sideStart;
    var size = Math.max(view.textMin, sideStart);
    for (;;) {
      hudLeft.style.fontSize = size + "px";
      hudRight.style.fontSize = size + "px";
      hudCenter.style.fontSize = Math.max(view.textMin, size * ratio) + "px";
      var room = roomOf(hud);
      var left = inkBox(hudLeft);
      var centre = inkBox(hudCenter);
      var right = inkBox(hudRight);
      var apart = (left.width === 0 || centre.width === 0 || left.right <= centre.left) &&
        (right.width === 0 || centre.width === 0 || centre.right <= right.left);
      var fits = apart && inside(left, room) && inside(right, room) && inside(centre, room);
      if (fits || size <= view.textMin) {
        return;
      }
      size = Math.max(view.textMin, Math.floor(size * 0.92));
    }
  }

  // The feedback box stands in the header in place of its instruction, between the side
  // columns; a text too long for that room takes the whole header for its moment (the side
  // columns wait beneath it), and one too long even for that grows downwards, never onto the
  // keys. So it covers no key at any size.
  function fitToast() {
    hud.classList.remove("toasting", "toasting-wide");
    if (toast.hidden || hud.hidden) {
      return;
    }
    var origin = layer.getBoundingClientRect();
    var bar = hud.getBoundingClientRect();
    var border = parseFloat(getComputedStyle(hud).borderTopWidth) || 0;
    var inner = { left: bar.left + border, right: bar.right - border, top: bar.top + border, bottom: bar.bottom - border };
    var gap = 12 * view.s;
    var left = inkBox(hudLeft);
    var right = inkBox(hudRight);
    var beside = {
      left: left.width > 0 ? left.right + gap : inner.left,
      right: right.width > 0 ? right.left - gap : inner.right,
      top: inner.top,
      bottom: inner.bottom
    };
    var firstKey = blocksBox.children.length > 1 ? blocksBox.children[1].getBoundingClientRect() : null;
    var floor = firstKey ? firstKey.top - 4 * view.s : inner.bottom;
    var start = Math.max(view.textMin, 49 * view.s) * view.zoom;
    var placeIn = function (room) {
      toast.style.maxWidth = Math.max(0, room.right - room.left) + "px";
      toast.style.maxHeight = "none";
      var fits = function () {
        var r = toast.getBoundingClientRect();
        return r.width <= room.right - room.left + 0.5 && r.height <= room.bottom - room.top + 0.5;
      };
      fitFont([toast], start, view.textMin, fits);
      return fits();
    };
    var room = beside;
    hud.classList.add("toasting");
    if (!placeIn(room)) {
      room = inner;
      hud.classList.add("toasting-wide");
      placeIn(room);
    }
    var r = toast.getBoundingClientRect();
    var x = Math.min(Math.max((bar.left + bar.right) / 2 - r.width / 2, room.left), room.right - r.width);
    var y = Math.max((bar.top + bar.bottom) / 2 - r.height / 2, room.top);
    toast.style.left = x - origin.left + "px";
    toast.style.top = y - origin.top + "px";
    toast.style.maxHeight = Math.max(0, floor - y) + "px";
  }

  function renderBoardTexts(p) {
    renderBlocks(p.contentBlocks);
    if (!hud.hidden) {
      fitHud();
    }
    fitToast();
  }

  // The game shows a message for its countdown only (half a second); the page keeps it 3 s
  // from the press, long enough for a slow reader, unless a new press brings another one. It
  // goes with the board. `key` tells one press's record from the next one's.
  var TOAST_HOLD_MS = 3000;
  var held = { key: "", text: "", timer: null };
  function holdToast(text, key, board) {
    if (!board) {
      clearTimeout(held.timer);
      held.timer = null;
    }
    if (text === "") {
      held.key = ""; // the next message is a new press's, even with the same text
    } else if (key !== held.key) {
      held.key = key;
      held.text = text;
      clearTimeout(held.timer);
      held.timer = setTimeout(function () {
        held.timer = null;
        showToast(payload && payload.hudVisible ? payload.toastText : "");
        fitToast();
      }, TOAST_HOLD_MS);
    }
    showToast(text);
  }

  function showToast(current) {
    var text = current !== "" ? current : held.timer !== null ? held.text : "";
    show(toast, text !== "");
    setText(toast, text);
    toast.className = toastTone(text);
  }

  // Each feedback text is read out as it comes, also the same text again after a new press.
  // A press that changes nothing shown while the box is up (the same wrong key again) brings
  // no new record; once the box has gone, the next text is new, whatever it says.
  var announced = "";
  function announce(text, record) {
    if (text === "") {
      announced = "";
      return;
    }
    if (record === announced) {
      return;
    }
    announced = record;
    announcer.textContent = announcer.textContent === text ? text + "\u00a0" : text;
  }

  function render(record) {
    var p = readRecord(record);
    var menuVisible = p.menuVisible;
    var hudVisible = p.hudVisible;
    var modalVisible = p.modalVisible;
    var blockPointer = p.blockPointer;
    var wasMenu = payload !== null && payload.menuVisible === true;
    var wasModal = payload !== null && payload.modalVisible === true;

    show(notice, false);

    show(menu, menuVisible);
    if (menuVisible && !wasMenu) {
      setText(menuStatus, "");
      focusCanvas(); // I and Space on the menu go to the game
    }

    show(hud, hudVisible);
    setText(hudLeft, p.leftLines.join("\n"));
    setText(hudCenter, p.centerLine);
    setText(hudRight, p.rightLines.join("\n"));

    var toastText = p.toastText;
    var pressKey = toastText + "|" + JSON.stringify(p.contentBlocks) + "|" + p.rightLines.join();
    holdToast(hudVisible ? toastText : "", pressKey, hudVisible);

    show(modal, modalVisible);
    setText(modalKicker, p.modalKicker);
    setText(modalTitle, p.modalTitle);
    setText(modalBody, p.modalBody);
    setText(modalLines, p.modalLines.join("\n"));
    setText(modalPrimary, p.primaryLabel);
    modalPrimary.dataset.action = p.primaryAction;
    var secondary = p.secondaryAction;
    show(modalSecondary, secondary !== "");
    setText(modalSecondary, p.secondaryLabel);
    modalSecondary.dataset.action = secondary;
    modal.dataset.kicker = p.modalKicker;

    // Presses on the menu and dialogs must not reach the canvas, where any press acts.
    layer.classList.toggle("blocking", blockPointer);
    canvas.classList.toggle("blocked", blockPointer);

    renderBoardTexts(p);
    announce(toastText, pressKey);

    // A dialog takes the keyboard while it is shown and gives it back to the game after.
    if (modalVisible && !wasModal) {
      modalPrimary.focus({ preventScroll: true });
    } else if (!modalVisible && wasModal && !menuVisible) {
      focusCanvas();
    }
    return p;
  }

  // ---- Buttons -----------------------------------------------------------------------------

  el("start-button").addEventListener("click", function () {
    send(actionWord("start"));
  });
  modalPrimary.addEventListener("click", function () {
    send(modalPrimary.dataset.action || "");
  });
  modalSecondary.addEventListener("click", function () {
    send(modalSecondary.dataset.action || "");
  });
  // Escape leaves the game's own guide from its dialog too, as it does from the canvas.
  modal.addEventListener("keydown", function (event) {
    var kicker = gameTable().guideKicker;
    if (event.key === "Escape" && kicker && modal.dataset.kicker === kicker) {
      event.preventDefault();
      send(actionWord("menu"));
    }
  });

  // ---- The session file: every tab's kept rows (storage.js) -------------------------------

  // The game's own file holds the rows of this visit; it serves when the page has no storage
  // script.
  function gameFileText() {
    try {
      if (runtimeReady && window.Module && window.Module.FS) {
        return window.Module.FS.readFile(SESSION_FILE, { encoding: "utf8" });
      }
    } catch (e) {
      // no session written yet
    }
    return "";
  }

  function sessionFileText() {
    var sessions = window.romikaSessions;
    if (!sessions || typeof sessions.csv !== "function") {
      return Promise.resolve(gameFileText());
    }
    return sessions.csv().catch(gameFileText);
  }

  // Shown while the browser cannot keep the rows: a private window, blocked or full storage.
  function showStorageState() {
    var sessions = window.romikaSessions;
    var state = sessions && typeof sessions.state === "function" ? sessions.state() : "unavailable";
    show(menuStorage, state === "unavailable" || state === "failing");
  }
  if (window.romikaSessions && typeof window.romikaSessions.onChange === "function") {
    window.romikaSessions.onChange(showStorageState);
  }
  showStorageState();

  // Saves the session file; `status` says how it went, and the keyboard goes on to `next`.
  function download(text, status, next) {
    if (!text) {
      setText(status, "아직 저장된 기록이 없습니다.");
      next();
      return;
    }
    var url = URL.createObjectURL(new Blob([text], { type: "text/csv;charset=utf-8" }));
    var a = document.createElement("a");
    a.href = url;
    a.download = SESSION_FILE.slice(SESSION_FILE.lastIndexOf("/") + 1);
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    setText(status, "기록 파일을 내려받았습니다.");
    var sessions = window.romikaSessions;
    if (sessions && typeof sessions.markDownloaded === "function") {
      sessions.markDownloaded(text);
    }
    next();
  }

  el("download-button").addEventListener("click", function () {
    sessionFileText().then(function (text) {
      download(text, menuStatus, focusCanvas);
    });
  });

  // ---- The page's own guide, for players without a keyboard --------------------------------

  function guideLines() {
    try {
      if (runtimeReady && typeof window.Module._romika_guide_text === "function") {
        return window.Module.UTF8ToString(window.Module._romika_guide_text()).replace(/\n$/, "").split("\n");
      }
    } catch (e) {
      // fall through: the dialog says where the guide is
    }
    return ["안내를 불러오지 못했습니다. I 키를 누르면 게임 안의 안내를 볼 수 있습니다."];
  }

  el("guide-button").addEventListener("click", function () {
    if (guideText.childElementCount === 0) {
      guideLines().forEach(function (line) {
        var p = document.createElement("p");
        p.textContent = line;
        guideText.appendChild(p);
      });
    }
    guideText.scrollTop = 0;
    guideDialog.showModal();
    guideText.focus({ preventScroll: true });
  });
  el("guide-close").addEventListener("click", function () {
    guideDialog.close();
  });
  // Escape closes it (the browser's own cancel); the keyboard goes back to the game.
  guideDialog.addEventListener("close", focusCanvas);

  // ---- The records: figures, table and chart of the same file the download saves ---------

  // Whether the browser keeps the rows, and after how many sessions without a download the
  // dialog reminds the player or carer to save the file.
  var REMIND_AFTER = 5;
  var KEEP_SURE = "이 브라우저는 기록을 지우지 않고 보관합니다.";
  var KEEP_UNSURE = "이 브라우저는 저장 공간이 모자라거나 오래 찾지 않으면 기록을 지울 수도 있습니다.";

  function remindText(count) {
    return "지난번에 내려받은 뒤로 " + count + "번 하셨습니다. 기록 내려받기를 눌러 파일로 받아 두세요.";
  }

  function showKeeping() {
    var sessions = window.romikaSessions;
    var keeping = sessions && typeof sessions.keeping === "function" ? sessions.keeping()
      : Promise.resolve({ state: "unavailable", persisted: null, sinceDownload: 0 });
    return keeping.then(function (k) {
      var stored = k.state !== "unavailable" && k.state !== "failing";
      setText(recordsStorage, !stored ? menuStorage.textContent : k.persisted === true ? KEEP_SURE : KEEP_UNSURE);
      var remind = k.persisted !== true && k.sinceDownload >= REMIND_AFTER;
      setText(recordsRemind, remind ? remindText(k.sinceDownload) : "");
      show(recordsRemind, remind);
    }).catch(function () {
      setText(recordsStorage, KEEP_UNSURE);
      show(recordsRemind, false);
    });
  }

  // The view drawn afresh from every row kept; false when the game's reader failed.
  function drawRecords() {
    return sessionFileText().then(function (text) {
      try {
        window.RomikaRecords.render(recordsView, text);
      } catch (e) {
        recordsView.textContent = "기록을 불러오지 못했습니다.";
      }
      return showKeeping();
    });
  }

  function openRecords() {
    if (recordsDialog.open) {
      return;
    }
    setText(recordsStatus, "");
    drawRecords().then(function () {
      recordsView.scrollTop = 0;
      if (!recordsDialog.open) {
        recordsDialog.showModal();
      }
      recordsView.focus({ preventScroll: true });
    });
  }

  // ---- A session file brought in: the desktop's, or another browser's download ------------

  function importReport(result, read) {
    var parts = [];
    if (result.added > 0) {
      parts.push("기록 " + result.added + "개를 가져왔습니다.");
    }
    if (result.already > 0) {
      parts.push("이미 있던 기록 " + result.already + "개는 다시 넣지 않았습니다.");
    }
    if (result.added === 0 && result.already === 0) {
      parts.push("이 파일에는 가져올 로미카 기록이 없습니다.");
    }
    if (read.damaged_line) {
      parts.push(read.damaged_line);
    }
    return parts.join(" ");
  }

  function bringIn(bytes) {
    var read;
    try {
      read = window.RomikaRecords.rowsOf(bytes);
    } catch (e) {
      return Promise.resolve("기록을 가져오지 못했습니다. 지금까지의 기록은 그대로입니다.");
    }
    if (!read || !read.header) {
      return Promise.resolve("이 파일은 로미카 기록 파일이 아니어서 가져오지 않았습니다.");
    }
    var sessions = window.romikaSessions;
    if (!sessions || typeof sessions.bringIn !== "function" || sessions.state() === "unavailable") {
      return Promise.resolve("이 브라우저에는 기록을 보관할 수 없어 가져오지 못했습니다.");
    }
    return sessions.bringIn(read.columns, read.rows).then(function (result) {
      return importReport(result, read);
    }, function () {
      return "기록을 가져오지 못했습니다. 지금까지의 기록은 그대로입니다.";
    });
  }

  el("records-import").addEventListener("click", function () {
    recordsFile.value = ""; // the same file may be chosen again
    recordsFile.click();
  });
  recordsFile.addEventListener("change", function () {
    var file = recordsFile.files && recordsFile.files[0];
    if (!file) {
      return;
    }
    setText(recordsStatus, "기록을 가져오는 중입니다…");
    file.arrayBuffer().then(function (buffer) {
      return bringIn(new Uint8Array(buffer));
    }, function () {
      return "파일을 읽지 못했습니다.";
    }).then(function (report) {
      return drawRecords().then(function () {
        setText(recordsStatus, report);
      });
    });
  });
  el("records-download").addEventListener("click", function () {
    sessionFileText().then(function (text) {
      download(text, recordsStatus, function () {
        showKeeping();
      });
    });
  });

  el("records-button").addEventListener("click", openRecords);
  el("records-print").addEventListener("click", function () {
    window.print(); // records.css prints the dialog alone, on one A4 page
  });
  el("records-close").addEventListener("click", function () {
    recordsDialog.close();
  });
  recordsDialog.addEventListener("close", focusCanvas);
  // R on the menu opens them, as in the desktop game (where the game itself takes the key).
  window.addEventListener("keydown", function (event) {
    if ((event.code === "KeyR" || event.key === "r" || event.key === "R") && !event.repeat && !event.ctrlKey && !event.metaKey &&
        !event.altKey && payload !== null && payload.menuVisible === true && !guideDialog.open &&
        (event.target === canvas || event.target === document.body || menu.contains(event.target))) {
      event.preventDefault();
      openRecords();
    }
  }, true);

  // Clicking the canvas gives it the keyboard, as the game's keys need.
  canvas.addEventListener("pointerdown", function () { focusCanvas(); });
  // Tab moves on from the canvas to the page's buttons: the game, which does not use it, must
  // not keep it (SDL would stop the browser from moving the focus).
  window.addEventListener("keydown", function (event) {
    if (event.key === "Tab" && event.target === canvas) {
      event.stopPropagation();
    }
  }, true);

  // ---- Leaving the page: the running session is written before the tab goes -----------------

  // The rows not yet in the browser's storage are put aside where a closing page still
  // writes, also as the tab is only hidden: a phone may end a hidden tab without a word.
  function putAside() {
    try {
      if (window.romikaSessions) {
        window.romikaSessions.putAside();
      }
    } catch (e) {
      // the rows are in the storage's own write, which may still land
    }
  }

  function pageHidden() {
    try {
      if (runtimeReady && window.Module && typeof window.Module._romika_page_hidden === "function") {
        window.Module._romika_page_hidden();
      }
    } catch (e) {
      // the page is going away; its rows so far are put aside below
    }
    putAside();
  }
  window.addEventListener("pagehide", pageHidden);
  window.addEventListener("beforeunload", pageHidden);
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") {
      putAside();
    }
  });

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

  // Installed as an app: a good moment to ask the browser to keep the rows (storage.js asks
  // after the first finished session too, never before the player has played).
  window.addEventListener("appinstalled", function () {
    var sessions = window.romikaSessions;
    if (sessions && typeof sessions.askToKeep === "function") {
      sessions.askToKeep();
    }
  });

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
