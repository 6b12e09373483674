// Opens a run's report.html in the machine's Chromium, headless, as a builder
// would open it from disk, and checks what they would look at:
//   node report_test.mjs REPORT LANES --schema SCHEMA [--unmet LINE] [--failed INDEX] [--span LINE]
//                        [--warning LINE] [--rate HZ] [--screenshot PNG]
// the run.json beside the page holds to SCHEMA (run.schema.json, checked by
// Ajv) and is the data the page carries; the page draws without a console
// error, holds one lane per sound of the INI (LANES), of which only the
// sound INDEX shows it failed, shows a red mark for the expectation at LINE
// and lists it first (a span with a tick where it first failed), draws the
// expectation at the span LINE as a span, lists the warning of LINE (and no
// other) with its mark on the axis, names the render's rate HZ (48000 unless
// given), and moves its cursor when the player's position is set. Prints how
// long the page took to draw. Exit 0 when all held.
import { execSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import Ajv2020 from "ajv/dist/2020.js";
import { chromium } from "playwright-core";

const [report, lanesText, ...rest] = process.argv.slice(2);
const option = (name) => { const i = rest.indexOf(name); return i >= 0 ? rest[i + 1] : null; };
const unmetLine = option("--unmet");
const failedLane = option("--failed");
const screenshot = option("--screenshot");
const spanLine = option("--span");
const warningLine = option("--warning");
const rateHz = option("--rate") || "48000";
const schemaPath = option("--schema");
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

// The contract first: run.json against the schema the C++ test holds it to too.
if (!schemaPath) {
  console.log("FAILED: no --schema given");
  process.exit(1);
}
const ajv = new Ajv2020.default({ allErrors: true, strict: true });
const validate = ajv.compile(JSON.parse(readFileSync(schemaPath, "utf8")));
const runJson = JSON.parse(readFileSync(join(dirname(report), "run.json"), "utf8"));
if (!validate(runJson)) {
  for (const e of validate.errors) failures.push(`run.json${e.instancePath}: ${e.message}`);
}

// The user's Chromium: a setting, else the one on PATH.
const executablePath = process.env.KX4_CHROMIUM || execSync("command -v chromium || command -v chromium-browser", { shell: "/bin/sh" }).toString().trim();
const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1250 } });
  const errors = [];
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("requestfailed", (request) => errors.push("could not load " + request.url()));
  await page.goto(pathToFileURL(report).href, { waitUntil: "load" });
  await page.waitForFunction(() => document.body.dataset.drawn !== undefined);
  const drawnMs = Number(await page.evaluate(() => document.body.dataset.drawn));
  const carried = await page.evaluate(() => JSON.parse(document.getElementById("run").textContent));
  check(JSON.stringify(carried) === JSON.stringify(runJson), "the page carries other data than the run.json beside it");

  const lanes = await page.locator("#chart g.lane").count();
  check(lanes === Number(lanesText), `${lanes} sound lanes, not ${lanesText}`);
  const failedLanes = await page.evaluate(() => [...document.querySelectorAll("#chart g.lane")]
    .filter((lane) => lane.querySelector(".failed")).map((lane) => lane.dataset.index));
  check(JSON.stringify(failedLanes) === JSON.stringify(failedLane ? [failedLane] : []),
    `the lanes shown failed are [${failedLanes}], not [${failedLane || ""}]`);
  const summary = await page.locator("#summary").innerText();
  if (unmetLine) {
    const red = await page.locator(`#chart .unmet[data-line="${unmetLine}"]`).count();
    check(red === 1, `no red mark for the expectation at line ${unmetLine} (${red})`);
    const first = await page.locator("#expectations li").first();
    check((await first.getAttribute("class")) === "unmet", "the first expectation listed is not an unmet one");
    check((await first.innerText()).includes(`:${unmetLine} `), `the first one listed is not line ${unmetLine}`);
    check(/ [1-9][0-9]* unmet/.test(summary), `the summary does not count it: ${summary}`);
    const ticks = await page.locator("#chart line.failed-at").count();
    check(ticks >= 1, "no tick where an unmet span first failed");
  } else {
    check(/ 0 unmet/.test(summary), `the summary shows unmet expectations: ${summary}`);
    check(await page.locator("#chart .unmet").count() === 0, "a red mark on a run that met everything");
  }

  if (spanLine) {
    const spans = await page.locator(`#chart rect.span[data-line="${spanLine}"]`).count();
    check(spans === 1, `the expectation at line ${spanLine} is not drawn as a span (${spans})`);
  }
  const listed = await page.locator("#warnings li").allInnerTexts();
  if (warningLine) {
    check(listed.length === 1 && listed[0].includes(`:${warningLine} warning: `),
      `the warnings listed are ${JSON.stringify(listed)}, not the one of line ${warningLine}`);
    const marks = await page.locator(`#chart path.warning[data-line="${warningLine}"]`).count();
    check(marks === 1, `no mark on the axis for the warning of line ${warningLine} (${marks})`);
    check(/ 1 warning/.test(summary), `the summary does not count the warning: ${summary}`);
  } else {
    check(listed.length === 0, `warnings listed on a run that had none: ${JSON.stringify(listed)}`);
  }
  const footer = await page.locator("#footer").innerText();
  check(footer.includes(`sound rendered at ${rateHz} Hz`), `the page does not name the render's rate ${rateHz} Hz: ${footer}`);

  // The player's position moves the cursor to that time on the axis.
  await page.waitForFunction(() => { const p = document.getElementById("player"); return p && p.readyState >= 1; });
  const before = await page.locator("#cursor").getAttribute("x1");
  await page.evaluate(() => { document.getElementById("player").currentTime = 7.25; });
  await page.waitForFunction((x) => document.getElementById("cursor").getAttribute("x1") !== x, before);
  const cursor = await page.evaluate(() => {
    const c = document.getElementById("cursor");
    const axis = [...document.querySelectorAll("#chart text")].filter((t) => /^\d+ s$/.test(t.textContent));
    const at = (s) => Number(axis.find((t) => t.textContent === s + " s")?.getAttribute("x"));
    return { x: Number(c.getAttribute("x1")), seconds: Number(c.dataset.seconds), six: at(6), eight: at(8) };
  });
  check(Math.abs(cursor.seconds - 7.25) < 0.01, `the cursor stands at ${cursor.seconds} s, not 7.25 s`);
  const expectedX = cursor.six + (cursor.eight - cursor.six) * 0.625;
  check(Math.abs(cursor.x - expectedX) < 2, `the cursor is drawn at x ${cursor.x}, not at 7.25 s on the axis (${expectedX})`);

  if (screenshot) await page.screenshot({ path: screenshot });
  check(errors.length === 0, "console errors: " + errors.join(" | "));
  console.log(`${report}: drawn ${drawnMs} ms after it began to load; ${lanes} lanes; ${summary}`);
} finally {
  await browser.close();
}
if (failures.length) {
  for (const f of failures) console.log("FAILED: " + f);
  process.exit(1);
}
console.log("the page holds what it should");
