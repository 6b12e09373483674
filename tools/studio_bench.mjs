// The studio's latency and its page's first paint, measured in Chromium
// (tools/studio_bench.sh says what and why):
//   node studio_bench.mjs PANELHOST AIRCRAFT_WINDOWS_PATH
// The latency is taken in the page, on a stream of its own: the time from
// sending a control to the first binary frame whose samples reflect it (the
// loop of s0 started: the first frame with sound; stopped: the first silent
// one). The next change waits for two frames after the last.
import { spawn, execSync } from "node:child_process";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "../tests/panel_host/cli/report/browser/package.json"));
const { chromium } = require("playwright-core");
const [panelhost, aircraft] = process.argv.slice(2);
const CHANGES = 50, GOAL_MS = 150, ROUNDS = 3;
const LEAD_MS = 60;  // the page's player plays this far behind what arrives (studio.html, ear.LEAD_SECONDS)

const studio = spawn("wine", [panelhost, "studio", aircraft, "--no-device"], { detached: true, stdio: ["ignore", "pipe", "pipe"] });
let said = "";
const url = await new Promise((resolve, reject) => {
  const look = () => { const m = said.match(/open (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/); if (m) resolve(m[1]); };
  studio.stdout.on("data", (d) => { said += d; look(); });
  studio.stderr.on("data", (d) => { said += d; });
  studio.on("exit", () => reject(new Error("the studio ended: " + said)));
});
const ended = new Promise((resolve) => studio.on("exit", resolve));
const executablePath = process.env.KX4_CHROMIUM || execSync("command -v chromium || command -v chromium-browser", { shell: "/bin/sh" }).toString().trim();
const browser = await chromium.launch({ executablePath, headless: true, args: ["--disable-gpu", "--no-first-run"] });
try {
  let paintMs = 0, strips = 0;
  for (let round = 0; round < ROUNDS; ++round) {
    const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
    await page.goto(url);
    await page.waitForFunction(() => window.studio && window.studio.firstPaint !== undefined, null, { timeout: 60000 });
    const shown = await page.evaluate(() => ({ ms: window.studio.firstPaint, strips: document.querySelectorAll(".strip").length }));
    paintMs = Math.max(paintMs, shown.ms);
    strips = shown.strips;
    if (round < ROUNDS - 1) await page.close();
  }
  const page = browser.contexts()[0].pages().slice(-1)[0];
  const times = await page.evaluate(async (changes) => {
    const token = new URLSearchParams(location.search).get("token");
    const ws = new WebSocket(`ws://${location.host}/stream?token=${token}`);
    ws.binaryType = "arraybuffer";
    await new Promise((r) => (ws.onopen = r));
    let waiter = null;
    ws.onmessage = (e) => { if (typeof e.data !== "string" && waiter) waiter(new Int16Array(e.data, 16)); };
    const next = (test) => new Promise((resolve) => { waiter = (s) => { if (test(s)) { waiter = null; resolve(performance.now()); } }; });
    const loud = (s) => s.some((v) => Math.abs(v) > 64), silent = (s) => s.every((v) => v === 0);
    const found = [];
    for (let i = 0; i < changes; ++i) {
      const start = i % 2 === 0;
      const reflected = next(start ? loud : silent);
      const sent = performance.now();
      ws.send(JSON.stringify({ do: "set", name: "s0", value: start ? 2 : 0 }));
      found.push((await reflected) - sent);
      for (let k = 0; k < 2; ++k) await next(() => true);
    }
    ws.close();
    return found;
  }, CHANGES);
  times.sort((a, b) => a - b);
  const median = (times[CHANGES / 2 - 1] + times[CHANGES / 2]) / 2, worst = times[times.length - 1];
  const verdict = worst <= GOAL_MS ? `goal <= ${GOAL_MS} ms` : `goal <= ${GOAL_MS} ms, NOT MET`;
  const line = (label, value, rest) => console.log(`${label.padEnd(58)} ${value}  (${rest})`);
  line("16. studio: a control to its first streamed sample", `median ${median.toFixed(0)} ms, worst ${worst.toFixed(0)} ms`,
       `${verdict}; ${CHANGES} changes at 18 frames a second, 100 sounds`);
  console.log(`    heard in the page ${LEAD_MS} ms later (what its player holds before it plays): median ${(median + LEAD_MS).toFixed(0)} ms, worst ${(worst + LEAD_MS).toFixed(0)} ms`);
  line("17. the studio's page with 100 sounds: first paint", `${paintMs.toFixed(0)} ms`, `${strips} strips; the slowest of ${ROUNDS}; no goal of its own`);
} finally {
  await browser.close();
  process.kill(-studio.pid, "SIGINT");
  await ended;
}
