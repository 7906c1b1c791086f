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

  // Two small charts one above the other, each with its heading and its own axis: bars of
  // levels finished (0 to the top level) above, the share's line (0 to 100 %) below, over the
  // same slots, one per session of the chart with the newest in the rightmost; under them the
  // dates of the sessions the reader names (view.chart_labels), in that order while they keep
  // apart, a year under its date.
  var FONT = 28; // the chart's largest text (a phone's), which the spacing is made for
  var LINE = 34;

  // A text's width at FONT, from its characters: the chart is laid out before it is shown,
  // when nothing can be measured; generous, so that labels kept apart stay apart.
  function textWidth(text) {
    var w = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      w += c >= 0x1100 ? 0.95 : c === 32 ? 0.28 : 0.58; // Hangul is about 0.9 em, digits 0.55
    }
    return w * FONT;
  }

  function chart(view) {
    var texts = view.texts;
    var points = view.chart;
    var W = 480, PAD = 12, L = 96, R = W - PAD, PH = 110, GAP = 12;
    var pw = R - L;
    var slots = view.chart_slots;
    var first = slots - points.length;
    var slotX = function (i) { return L + (first + i) * pw / slots; };
    var slot = pw / slots;

    var labels = [];
    view.chart_labels.forEach(function (i) {
      var p = points[i];
      var width = Math.max(textWidth(p.date), p.year ? textWidth(p.year) : 0);
      var centre = slotX(i) + slot / 2;
      var left = Math.min(Math.max(centre - width / 2, PAD), R - width);
      var apart = labels.every(function (o) { return left + width + GAP <= o.left || o.right + GAP <= left; });
      if (apart) {
        labels.push({ i: i, point: p, left: left, right: left + width, centre: centre });
      }
    });
    var withYear = labels.some(function (l) { return l.point.year !== ""; });

    var levelsTop = LINE + LINE / 2 + 8;
    var shareTop = levelsTop + PH + LINE / 2 + 4 + LINE + LINE / 2;
    var datesY = shareTop + PH + LINE + 4;
    var H = datesY + (withYear ? LINE : 0) + LINE / 2 + 8;
    var node = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img", "class": "records-chart" });
    node.appendChild(svg("title", {}, texts.chart_title));

    [
      { top: levelsTop, heading: texts.chart_levels, ticks: texts.level_ticks, name: "levels" },
      { top: shareTop, heading: texts.chart_share, ticks: texts.share_ticks, name: "share" }
    ].forEach(function (c) {
      var g = node.appendChild(svg("g", { "class": c.name + "-plot" }));
      g.appendChild(svg("text", { x: PAD, y: c.top - LINE / 2 - LINE / 2 - 4, "class": "heading" }, c.heading));
      [0, 0.5, 1].forEach(function (v, i) {
        var y = c.top + PH - v * PH;
        g.appendChild(svg("line", { x1: L, x2: R, y1: y, y2: y, "class": i === 0 ? "axis" : "grid" }));
        g.appendChild(svg("text", { x: L - 8, y: y, "class": "tick" }, c.ticks[i]));
      });
    });

    var run = [];
    points.forEach(function (p, i) {
      var x = slotX(i);
      var levels = Math.max(0, Math.min(1, p.levels / view.levels_max));
      if (levels > 0) {
        node.appendChild(svg("rect", { x: x + slot * 0.2, y: levelsTop + PH - levels * PH, width: slot * 0.6, height: levels * PH, "class": "bar" }));
      }
      if (p.share !== null) {
        run.push([x + slot / 2, shareTop + PH - p.share / 100 * PH]);
      }
    });
    if (run.length > 0) {
      node.appendChild(svg("polyline", { points: run.map(function (q) { return q.join(","); }).join(" "), "class": "share" }));
    }
    run.forEach(function (q) {
      node.appendChild(svg("circle", { cx: q[0], cy: q[1], r: 4.5, "class": "point" }));
    });

    labels.forEach(function (l) {
      var middle = (l.left + l.right) / 2;
      node.appendChild(svg("line", { x1: l.centre, x2: l.centre, y1: shareTop + PH, y2: shareTop + PH + 8, "class": "mark" }));
      node.appendChild(svg("text", { x: middle, y: datesY, "class": "date" }, l.point.date));
      if (l.point.year) {
        node.appendChild(svg("text", { x: middle, y: datesY + LINE, "class": "date year" }, l.point.year));
      }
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
      // The sessions of each year other than this one come in a body of their own, under a
      // line naming the year.
      var tbody = null;
      var years = view.latest_years.slice();
      view.latest.forEach(function (cells, r) {
        var year = years.length > 0 && years[0].before === r ? years.shift().text : null;
        if (tbody === null || year !== null) {
          tbody = table.appendChild(el("tbody"));
        }
        if (year !== null) {
          var th = el("th", "", year);
          th.colSpan = cells.length;
          th.scope = "rowgroup";
          tbody.appendChild(el("tr", "records-year")).appendChild(th);
        }
        var tr = el("tr");
        cells.forEach(function (c, i) { tr.appendChild(el("td", i >= 2 ? "num" : "", c)); });
        tbody.appendChild(tr);
      });
      // On a narrow view each session takes two lines (records.css).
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
