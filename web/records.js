// The records view of the hosting page: the figures of the game's records screen, computed from
// the session file's CSV text (what the download button saves), and a dialog's content drawn
// from them: summary lines, the table of the last sessions and a chart as inline SVG.
// The rules are the game's own (src/records.cpp); tests/fixtures/records/expected.json holds
// the figures both must give. Every text is set with textContent.
//
//   RomikaRecords.parse(csv)            -> { rows, damaged } (csv: a string or a Uint8Array)
//   RomikaRecords.figures(rows, now)    -> the figures (now: a Date or "YYYY-MM-DDTHH:MM:SS")
//   RomikaRecords.render(el, csv, now)  fills `el` with the view (now defaults to the clock)
(function (root) {
  "use strict";

  var KEY = "orvel_73_romika";
  var COLUMNS = ["game", "status", "started_at", "ended_at", "duration_seconds", "language",
    "levels_cleared", "correct_actions", "wrong_actions", "hints_used", "restarts", "score"];
  // How much of the file's end is read, as the game does: 3 KiB, then 12, 48 and 192 KiB while
  // the rows read hold fewer than 30 sessions or none ended before the week of the newest.
  var FIRST_TAIL = 3072;
  var TAIL_GROWTH = 4;
  var MAX_TAIL = 196608;
  var DAY = 86400;
  var WEEK_DAYS = 7;
  var TABLE_ROWS = 10;
  var SHARE_SESSIONS = 10;
  var CHART_SESSIONS = 30;
  var TOTAL_LEVELS = 20;

  var TEXT = {
    title: "기록",
    empty: "아직 기록이 없습니다. 처음 화면을 눌러 시작하세요.",
    columns: ["날짜·시각", "결과", "단계", "맞음", "틀림", "비율", "시간"],
    completed: "완료",
    stopped: "중단",
    noShare: "없음",
    week: "최근 7일(오늘 포함): ",
    times: "번",
    weekTotal: ", 모두 ",
    best: "가장 높이 마친 단계: ",
    level: "단계",
    bestNone: "아직 없음",
    shareLast: "최근 ",
    shareOf: "번 맞게 누른 비율: ",
    shareNone: "누른 숫자 없음",
    hours: "시간",
    minutes: "분",
    seconds: "초",
    month: "월",
    day: "일",
    damaged: "읽지 못한 줄 ",
    damagedEnd: "개는 건너뛰었습니다.",
    chartLevels: "마친 단계",
    chartShare: "맞힌 비율",
    chartOlder: "예전",
    chartNewer: "최근",
    chartTitle: "최근 30번의 마친 단계와 맞힌 비율"
  };

  // ---- Local time: seconds of the file's own wall clock, every day 86,400 of them ----------

  function daysFromCivil(y, m, d) {
    y -= m <= 2 ? 1 : 0;
    var era = Math.floor(y / 400);
    var yoe = y - era * 400;
    var doy = Math.floor((153 * (m > 2 ? m - 3 : m + 9) + 2) / 5) + d - 1;
    var doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
    return era * 146097 + doe - 719468;
  }

  function daysInMonth(y, m) {
    var leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
    return m === 2 && leap ? 29 : [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1];
  }

  var STAMP = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})$/;

  // "YYYY-MM-DDTHH:MM:SS" with a real date and time as seconds; null for anything else.
  function parseStamp(text) {
    var m = STAMP.exec(text);
    if (!m) {
      return null;
    }
    var y = +m[1], mo = +m[2], d = +m[3], h = +m[4], mi = +m[5], s = +m[6];
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) {
      return null;
    }
    return daysFromCivil(y, mo, d) * DAY + h * 3600 + mi * 60 + s;
  }

  function civil(t) {
    var dayStart = Math.floor(t / DAY) * DAY;
    var z = dayStart / DAY + 719468;
    var era = Math.floor(z / 146097);
    var doe = z - era * 146097;
    var yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
    var doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
    var mp = Math.floor((5 * doy + 2) / 153);
    var within = t - dayStart;
    var month = mp < 10 ? mp + 3 : mp - 9;
    return {
      year: yoe + era * 400 + (month <= 2 ? 1 : 0),
      month: month,
      day: doy - Math.floor((153 * mp + 2) / 5) + 1,
      hour: Math.floor(within / 3600),
      minute: Math.floor((within % 3600) / 60),
      second: within % 60
    };
  }

  function localSeconds(now) {
    if (typeof now === "string") {
      return parseStamp(now);
    }
    var d = now instanceof Date ? now : new Date();
    return daysFromCivil(d.getFullYear(), d.getMonth() + 1, d.getDate()) * DAY +
      d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds();
  }

  function weekStart(t) {
    return Math.floor(t / DAY) * DAY - (WEEK_DAYS - 1) * DAY;
  }

  // ---- Reading the file ----------------------------------------------------------------------

  // The records of the text: fields, whether the record had its line end, whether it was
  // malformed (a quote inside an unquoted field, junk after a closing quote, a lone CR).
  function records(text, atFileStart) {
    var out = [];
    var n = text.length;
    var pos = 0;
    if (!atFileStart) {
      var lf = text.indexOf("\n");
      pos = lf < 0 ? n : lf + 1;
    }
    var SPECIAL = /[,\r\n"]/g;
    while (pos < n) {
      var fields = [];
      var ended = false;
      var bad = false;
      for (;;) {
        var field;
        if (text.charAt(pos) === '"') {
          field = "";
          pos += 1;
          var closed = false;
          while (pos < n) {
            var q = text.indexOf('"', pos);
            if (q < 0) {
              break;
            }
            if (text.charAt(q + 1) === '"') {
              field += text.slice(pos, q + 1);
              pos = q + 2;
              continue;
            }
            field += text.slice(pos, q);
            pos = q + 1;
            closed = true;
            break;
          }
          if (!closed) {
            pos = n;
            bad = true; // the text ended inside the quotes
            break;
          }
        } else {
          SPECIAL.lastIndex = pos;
          var m = SPECIAL.exec(text);
          var end = m ? m.index : n;
          field = text.slice(pos, end);
          pos = end;
        }
        fields.push(field);
        if (pos >= n) {
          break; // no line end
        }
        var c = text.charAt(pos);
        if (c === ",") {
          pos += 1;
          continue;
        }
        if (c === "\n") {
          pos += 1;
          ended = true;
          break;
        }
        if (c === "\r" && text.charAt(pos + 1) === "\n") {
          pos += 2;
          ended = true;
          break;
        }
        if (c === "\r" && pos + 1 >= n) {
          pos += 1;
          break; // torn between CR and LF
        }
        bad = true;
        var next = text.indexOf("\n", pos);
        pos = next < 0 ? n : next + 1;
        break;
      }
      out.push({ fields: fields, ended: ended, bad: bad });
    }
    return out;
  }

  var COUNT = /^\d{1,9}$/;

  function parseText(text, atFileStart, key) {
    var rows = [];
    var damaged = 0;
    var list = records(text, atFileStart);
    for (var i = 0; i < list.length; i++) {
      var r = list[i];
      var f = r.fields;
      if (i === 0 && atFileStart && !r.bad && r.ended && f.length === 12 && f.join(",") === COLUMNS.join(",")) {
        continue;
      }
      if (r.bad || !r.ended || f.length !== 12) {
        damaged += 1;
        continue;
      }
      if (f[0] !== key) {
        continue; // another game's row
      }
      var started = parseStamp(f[2]);
      var ended = parseStamp(f[3]);
      var countsOk = [4, 6, 7, 8, 9, 10, 11].every(function (k) { return COUNT.test(f[k]); });
      if ((f[1] !== "completed" && f[1] !== "stopped") || started === null || ended === null || !countsOk) {
        damaged += 1;
        continue;
      }
      rows.push({
        completed: f[1] === "completed",
        startedAt: started,
        endedAt: ended,
        durationSeconds: +f[4],
        levelsCleared: +f[6],
        right: +f[7],
        wrong: +f[8]
      });
    }
    return { rows: rows, damaged: damaged };
  }

  function tailIsEnough(rows) {
    if (rows.length < CHART_SESSIONS) {
      return false;
    }
    var oldest = Infinity;
    var newest = -Infinity;
    rows.forEach(function (r) {
      oldest = Math.min(oldest, r.endedAt);
      newest = Math.max(newest, r.endedAt);
    });
    return oldest < weekStart(newest);
  }

  function toBytes(input) {
    if (input instanceof Uint8Array) {
      return input;
    }
    return new TextEncoder().encode(typeof input === "string" ? input : "");
  }

  // The session file's rows of this game, from its end as the game reads it.
  function parse(input, key) {
    var bytes = toBytes(input);
    var decoder = new TextDecoder("utf-8");
    for (var tail = FIRST_TAIL; ; tail *= TAIL_GROWTH) {
      var atStart = bytes.length <= tail;
      var part = atStart ? bytes : bytes.subarray(bytes.length - tail - 1);
      var result = parseText(decoder.decode(part), atStart, key || KEY);
      if (atStart || tail >= MAX_TAIL || tailIsEnough(result.rows)) {
        return result;
      }
    }
  }

  // ---- Figures -------------------------------------------------------------------------------

  // right / (right + wrong) in whole percent, rounded half up; null without a press.
  function sharePercent(right, wrong) {
    var total = right + wrong;
    return total > 0 ? Math.floor((200 * right + total) / (2 * total)) : null;
  }

  function figures(input, now) {
    var rows = (input && input.rows ? input.rows : input || []).slice();
    var damaged = input && typeof input.damaged === "number" ? input.damaged : 0;
    // Array.prototype.sort is stable: rows ending in the same second keep their order.
    rows.sort(function (a, b) { return a.endedAt - b.endedAt; });
    var t = localSeconds(now);
    var start = weekStart(t);
    var f = {
      sessions: rows.length,
      damaged: damaged,
      weekSessions: 0,
      weekSeconds: 0,
      bestLevel: null,
      recentRight: 0,
      recentWrong: 0,
      recentShare: null,
      latest: rows.slice(-TABLE_ROWS).reverse(),
      chart: rows.slice(-CHART_SESSIONS)
    };
    rows.forEach(function (r) {
      if (r.endedAt >= start && r.endedAt <= t) {
        f.weekSessions += 1;
        f.weekSeconds += r.durationSeconds;
      }
      f.bestLevel = Math.max(f.bestLevel === null ? 0 : f.bestLevel, r.levelsCleared);
    });
    rows.slice(-SHARE_SESSIONS).forEach(function (r) {
      f.recentRight += r.right;
      f.recentWrong += r.wrong;
    });
    f.recentShare = sharePercent(f.recentRight, f.recentWrong);
    return f;
  }

  // ---- Texts ---------------------------------------------------------------------------------

  function two(n) {
    return (n < 10 ? "0" : "") + n;
  }

  function minutesSeconds(s) {
    return Math.floor(s / 60) + TEXT.minutes + " " + two(s % 60) + TEXT.seconds;
  }

  function playingTime(s) {
    if (s < 3600) {
      return minutesSeconds(s);
    }
    return Math.floor(s / 3600) + TEXT.hours + " " + two(Math.floor((s % 3600) / 60)) + TEXT.minutes;
  }

  function summaryLines(f) {
    var share = f.recentShare === null ? TEXT.shareNone
      : f.recentShare + "% (" + TEXT.columns[3] + " " + f.recentRight + ", " + TEXT.columns[4] + " " + f.recentWrong + ")";
    return [
      TEXT.week + f.weekSessions + TEXT.times + TEXT.weekTotal + playingTime(f.weekSeconds),
      TEXT.best + (f.bestLevel ? f.bestLevel + TEXT.level : TEXT.bestNone),
      TEXT.shareLast + Math.min(f.sessions, SHARE_SESSIONS) + TEXT.shareOf + share
    ];
  }

  function tableCells(r) {
    var c = civil(r.startedAt);
    var share = sharePercent(r.right, r.wrong);
    return [
      c.month + TEXT.month + " " + c.day + TEXT.day + " " + two(c.hour) + ":" + two(c.minute),
      r.completed ? TEXT.completed : TEXT.stopped,
      String(r.levelsCleared),
      String(r.right),
      String(r.wrong),
      share === null ? TEXT.noShare : share + "%",
      minutesSeconds(r.durationSeconds)
    ];
  }

  function damagedLine(n) {
    return n > 0 ? TEXT.damaged + n + TEXT.damagedEnd : "";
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

  // Bars of levels finished (0 to 20, left axis) and the share's line (0 to 100 %, right
  // axis), thirty slots with the newest session in the rightmost; the line breaks at sessions
  // without a press.
  function chart(points) {
    // A small drawing space, so that its texts (22 units, 28 on a phone) stay large when the
    // chart is shown at a dialog's width.
    var W = 480, H = 320, L = 52, R = 88, T = 56, B = 56;
    var pw = W - L - R, ph = H - T - B;
    var root = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img", "class": "records-chart" });
    root.appendChild(svg("title", {}, TEXT.chartTitle));
    var y = function (v) { return T + ph - v * ph; };
    [0, 0.5, 1].forEach(function (v, i) {
      root.appendChild(svg("line", { x1: L, x2: L + pw, y1: y(v), y2: y(v), "class": i === 0 ? "axis" : "grid" }));
      root.appendChild(svg("text", { x: L - 8, y: y(v), "class": "tick left" }, String(v * TOTAL_LEVELS)));
      root.appendChild(svg("text", { x: L + pw + 8, y: y(v), "class": "tick right" }, v * 100 + "%"));
    });
    root.appendChild(svg("rect", { x: L, y: 15, width: 18, height: 18, "class": "bar" }));
    root.appendChild(svg("text", { x: L + 26, y: 24, "class": "legend" }, TEXT.chartLevels));
    root.appendChild(svg("line", { x1: L + pw - 172, x2: L + pw - 142, y1: 24, y2: 24, "class": "share" }));
    root.appendChild(svg("text", { x: L + pw - 134, y: 24, "class": "legend" }, TEXT.chartShare));
    root.appendChild(svg("text", { x: L, y: H - 22, "class": "end older" }, TEXT.chartOlder));
    root.appendChild(svg("text", { x: L + pw, y: H - 22, "class": "end newer" }, TEXT.chartNewer));
    var slot = pw / CHART_SESSIONS;
    var first = CHART_SESSIONS - points.length;
    var runs = [];
    var run = null;
    points.forEach(function (p, i) {
      var x = L + (first + i) * slot;
      var levels = Math.max(0, Math.min(1, p.levels / TOTAL_LEVELS));
      if (levels > 0) {
        root.appendChild(svg("rect", { x: x + slot * 0.2, y: y(levels), width: slot * 0.6, height: levels * ph, "class": "bar" }));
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
      root.appendChild(svg("polyline", { points: r.map(function (q) { return q.join(","); }).join(" "), "class": "share" }));
      r.forEach(function (q) {
        root.appendChild(svg("circle", { cx: q[0], cy: q[1], r: 4, "class": "point" }));
      });
    });
    return root;
  }

  function render(container, csv, now) {
    var read = parse(csv);
    var f = figures(read, now === undefined ? new Date() : now);
    while (container.firstChild) {
      container.removeChild(container.firstChild);
    }
    var box = el("div", "records");
    box.appendChild(el("h2", "records-title", TEXT.title));
    if (f.sessions === 0) {
      box.appendChild(el("p", "records-empty", TEXT.empty));
    } else {
      var summary = el("ul", "records-summary");
      summaryLines(f).forEach(function (line) { summary.appendChild(el("li", "", line)); });
      box.appendChild(summary);
      var body = el("div", "records-body");
      var table = el("table", "records-table");
      var head = el("tr");
      TEXT.columns.forEach(function (c, i) { head.appendChild(el("th", i >= 2 ? "num" : "", c)); });
      table.appendChild(el("thead")).appendChild(head);
      var tbody = table.appendChild(el("tbody"));
      f.latest.forEach(function (r) {
        var tr = el("tr");
        tableCells(r).forEach(function (c, i) { tr.appendChild(el("td", i >= 2 ? "num" : "", c)); });
        tbody.appendChild(tr);
      });
      // On a narrow screen the table scrolls sideways rather than squeezing its columns.
      body.appendChild(el("div", "records-table-box")).appendChild(table);
      body.appendChild(chart(f.chart.map(function (r) {
        return { levels: r.levelsCleared, share: sharePercent(r.right, r.wrong) };
      })));
      box.appendChild(body);
    }
    if (f.damaged > 0) {
      box.appendChild(el("p", "records-damaged", damagedLine(f.damaged)));
    }
    container.appendChild(box);
    return f;
  }

  root.RomikaRecords = {
    parse: parse,
    figures: figures,
    render: render,
    summaryLines: summaryLines,
    tableCells: tableCells,
    damagedLine: damagedLine,
    sharePercent: sharePercent,
    parseStamp: parseStamp
  };
})(typeof window !== "undefined" ? window : globalThis);
