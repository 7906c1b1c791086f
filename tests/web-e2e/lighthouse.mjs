// Lighthouse (npm `lighthouse`, against Debian's Chromium) on the site as `make play-web`
// serves it: its four scores on a phone (Lighthouse's default: a mid-range phone, with its own
// simulated slow network and CPU) and on a desktop (its desktop preset), the medians of a few
// runs, and the measures behind the performance score on the phone.
//
//   node lighthouse.mjs URL [runs]        runs per form factor, default 3
//
// CHROMIUM: the browser (default: on PATH). Prints one line per form factor; exit status 0
// when the phone's scores reach their limits (performance 90, the others 100), 1 when one
// falls short (the line then ends in SHORT), 2 when it cannot measure.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { BROWSER_ARGS, findChromium } from "./support.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const CATEGORIES = ["performance", "accessibility", "best-practices", "seo"];
const LIMITS = { performance: 90, accessibility: 100, "best-practices": 100, seo: 100 };
const MEASURES = ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
  "cumulative-layout-shift", "speed-index"];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}

function run(url, preset) {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "romika-lighthouse-")), "report.json");
  const flags = BROWSER_ARGS.filter((f) => f !== "--headless").concat("--headless=new");
  execFileSync(path.join(HERE, "node_modules/.bin/lighthouse"), [
    url, "--quiet", "--output=json", `--output-path=${out}`,
    `--chrome-flags=${flags.join(" ")}`, ...(preset ? [`--preset=${preset}`] : [])
  ], { env: { ...process.env, CHROME_PATH: findChromium() }, stdio: ["ignore", "ignore", "inherit"] });
  const report = JSON.parse(fs.readFileSync(out, "utf8"));
  fs.rmSync(path.dirname(out), { recursive: true, force: true });
  if (report.runtimeError) {
    throw new Error(`${report.runtimeError.code}: ${report.runtimeError.message}`);
  }
  return report;
}

async function main() {
  const url = process.argv[2];
  const runs = Number(process.argv[3] ?? "3");
  if (!url || !Number.isInteger(runs) || runs <= 0) {
    console.error("usage: node lighthouse.mjs URL [runs]");
    return 2;
  }
  let status = 0;
  for (const [name, preset] of [["phone", null], ["desktop", "desktop"]]) {
    const reports = [];
    for (let i = 0; i < runs; i++) {
      reports.push(run(url, preset));
    }
    const scores = {};
    for (const c of CATEGORIES) {
      scores[c] = median(reports.map((r) => Math.round((r.categories[c].score ?? 0) * 100)));
    }
    const measures = MEASURES.map((m) => {
      const value = median(reports.map((r) => r.audits[m].numericValue));
      return m === "cumulative-layout-shift" ? `${m} ${value.toFixed(3)}` : `${m} ${Math.round(value)} ms`;
    });
    const short = name === "phone" && CATEGORIES.some((c) => scores[c] < LIMITS[c]);
    if (short) {
      status = 1;
    }
    console.log(`web-lighthouse: ${name} ${CATEGORIES.map((c) => `${c} ${scores[c]}`).join(", ")}` +
      ` (medians of ${runs}${name === "phone" ? "; limits 90, 100, 100, 100" : ""})${short ? " SHORT" : ""}`);
    console.log(`web-lighthouse:   ${name}: ${measures.join(", ")}`);
    for (const c of CATEGORIES) {
      if (name === "phone" && scores[c] < LIMITS[c]) {
        // What took the points, from the median run's audits.
        const report = reports.find((r) => Math.round(r.categories[c].score * 100) === scores[c]) || reports[0];
        const lost = report.categories[c].auditRefs
          .filter((a) => a.weight > 0 && report.audits[a.id].score !== null && report.audits[a.id].score < 1)
          .map((a) => `${a.id} ${report.audits[a.id].displayValue || report.audits[a.id].score}`);
        console.log(`web-lighthouse:   ${c} lost on: ${lost.join("; ")}`);
      }
    }
  }
  return status;
}

main().then((code) => process.exit(code), (e) => {
  console.error(`web-lighthouse: ${e.message}`);
  process.exit(2);
});
