// The records view of the hosting page: the game's own reader (src/records_json.cpp, built into
// romika_web.wasm) reads the session file's CSV text, the one the download button saves, and
// hands back the figures, the table's rows and the chart's points with every text made; this
// script only lays them out in the dialog: summary lines, the table of the last sessions and
// a chart as inline SVG. Every text is set with textContent.
//
//   RomikaRecords.read(csv, now)        -> the view (see src/records_json.hpp); csv a string or
//                                          a Uint8Array, now a Date or "YYYY-MM-DDTHH:MM:SS"
//   RomikaRecords.rowsOf(bytes)         -> the rows of a whole file brought in, for storage.js
//   RomikaRecords.render(el, csv, now)  fills `el` with the view (now defaults to the clock)
//   RomikaRecords.stamp(date)           "YYYY-MM-DDTHH:MM:SS" of a Date, in local time
(function (root) {
  "use strict";

  // ---- The game's reader -------------------------------------------------------------------

  function two(n) {
    return (n < 10 ? "0" : "") + n;
  }

  function stamp(d) {
    return ("000" + d.getFullYear()).slice(-4) + "-" + two(d.getMonth() + 1) + "-" + two(d.getDate()) +
      "T" + two(d.getHours()) + ":" + two(d.getMinutes()) + ":" + two(d.getSeconds());
  }

  function game() {
    var m = root.Module;
    if (!m || typeof m._romika_records_input !== "function") {
      throw new Error("the game's records reader is not loaded");
    }
    return m;
  }

  // Hands the file's bytes to the game and returns its answer, parsed.
  function ask(input, question) {
    var m = game();
    var bytes = input instanceof Uint8Array ? input
      : new TextEncoder().encode(typeof input === "string" ? input : "");
    var at = m._romika_records_input(bytes.length);
    m.HEAPU8.set(bytes, at); // read after the call: a larger memory has a new view
    return JSON.parse(m.UTF8ToString(question(m)));
  }

  function read(csv, now) {
    var when = new TextEncoder().encode(typeof now === "string" ? now : stamp(now instanceof Date ? now : new Date()));
    return ask(csv, function (m) {
      var at = m._romika_records_now();
      m.HEAPU8.set(when.subarray(0, 31), at);
      m.HEAPU8[at + Math.min(when.length, 31)] = 0;
      return m._romika_records_view(at);
    });
  }

  function rowsOf(bytes) {
    return ask(bytes, function (m) {
      return m._romika_records_import();
    });
  }

  // ---- The view ------------------------------------------------------------------------------

  var SVG = "http://www.w3.org/2000/svg";

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) {
      node.className = className;
    }
    if (text !== undefined) {
      node.textContent = text;
    }
    return node;
  }

  function svg(tag, attrs, text) {
    var node = document.createElementNS(SVG, tag);
    Object.keys(attrs).forEach(function (k) { node.setAttribute(k, String(attrs[k])); });
    if (text !== undefined) {
      node.textContent = text;
    }
    return node;
  }

  // Bars of levels finished (0 to the top level, left axis) and the share's line (0 to 100 %,
  // right axis), one slot per session of the chart with the newest in the rightmost; the line
  // breaks at sessions without a press.
  function chart(view) {
    var texts = view.texts;
    // A small drawing space, so that its texts (22 units, 28 on a phone) stay large when the
    // chart is shown at a dialog's width.
    var W = 480, H = 320, L = 52, R = 88, T = 56, B = 56;
    var pw = W - L - R, ph = H - T - B;
    var node = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img", "class": "records-chart" });
    node.appendChild(svg("title", {}, texts.chart_title));
    var y = function (v) { return T + ph - v * ph; };
    [0, 0.5, 1].forEach(function (v, i) {
      node.appendChild(svg("line", { x1: L, x2: L + pw, y1: y(v), y2: y(v), "class": i === 0 ? "axis" : "grid" }));
      node.appendChild(svg("text", { x: L - 8, y: y(v), "class": "tick left" }, texts.level_ticks[i]));
      node.appendChild(svg("text", { x: L + pw + 8, y: y(v), "class": "tick right" }, texts.share_ticks[i]));
    });
    node.appendChild(svg("rect", { x: L, y: 15, width: 18, height: 18, "class": "bar" }));
    node.appendChild(svg("text", { x: L + 26, y: 24, "class": "legend" }, texts.chart_levels));
    node.appendChild(svg("line", { x1: L + pw - 172, x2: L + pw - 142, y1: 24, y2: 24, "class": "share" }));
    node.appendChild(svg("text", { x: L + pw - 134, y: 24, "class": "legend" }, texts.chart_share));
    node.appendChild(svg("text", { x: L, y: H - 22, "class": "end older" }, texts.chart_older));
    node.appendChild(svg("text", { x: L + pw, y: H - 22, "class": "end newer" }, texts.chart_newer));
    var points = view.chart;
    var slot = pw / view.chart_slots;
    var first = view.chart_slots - points.length;
    var runs = [];
    var run = null;
    points.forEach(function (p, i) {
      var x = L + (first + i) * slot;
      var levels = Math.max(0, Math.min(1, p.levels / view.levels_max));
      if (levels > 0) {
        node.appendChild(svg("rect", { x: x + slot * 0.2, y: y(levels), width: slot * 0.6, height: levels * ph, "class": "bar" }));
      }
      if (p.share === null) {
        run = null;
        return;
      }
      if (!run) {
        run = [];
        runs.push(run);
      }
      run.push([x + slot / 2, y(p.share / 100)]);
    });
    runs.forEach(function (r) {
      node.appendChild(svg("polyline", { points: r.map(function (q) { return q.join(","); }).join(" "), "class": "share" }));
      r.forEach(function (q) {
        node.appendChild(svg("circle", { cx: q[0], cy: q[1], r: 4, "class": "point" }));
      });
    });
    return node;
  }

  function render(container, csv, now) {
    var view = read(csv, now === undefined ? new Date() : now);
    if (!view) {
      throw new Error("no records view");
    }
    var texts = view.texts;
    while (container.firstChild) {
      container.removeChild(container.firstChild);
    }
    var box = el("div", "records");
    box.appendChild(el("h2", "records-title", texts.title));
    if (view.sessions === 0) {
      box.appendChild(el("p", "records-empty", view.message));
    } else {
      var summary = el("ul", "records-summary");
      view.summary.forEach(function (line) { summary.appendChild(el("li", "", line)); });
      box.appendChild(summary);
      var body = el("div", "records-body");
      var table = el("table", "records-table");
      var head = el("tr");
      texts.columns.forEach(function (c, i) { head.appendChild(el("th", i >= 2 ? "num" : "", c)); });
      table.appendChild(el("thead")).appendChild(head);
      var tbody = table.appendChild(el("tbody"));
      view.latest.forEach(function (cells) {
        var tr = el("tr");
        cells.forEach(function (c, i) { tr.appendChild(el("td", i >= 2 ? "num" : "", c)); });
        tbody.appendChild(tr);
      });
      // On a narrow screen the table scrolls sideways rather than squeezing its columns.
      body.appendChild(el("div", "records-table-box")).appendChild(table);
      body.appendChild(chart(view));
      box.appendChild(body);
    }
    view.notes.forEach(function (line) {
      box.appendChild(el("p", "records-note", line));
    });
    container.appendChild(box);
    return view;
  }

  root.RomikaRecords = {
    read: read,
    rowsOf: rowsOf,
    render: render,
    stamp: stamp
  };
})(typeof window !== "undefined" ? window : globalThis);
