// Opens a run's report.html in the machine's Chromium, headless, as a builder
// would open it from disk, and checks what they would look at:
//   node report_test.mjs REPORT LANES --schema SCHEMA [--unmet LINE] [--failed INDEX] [--span LINE]
//                        [--warning LINE] [--rate HZ] [--one-shot INDEX] [--written NAME:T:VALUE]
//                        [--reading NAME:T:VALUE] [--shared INDEX:KEY] [--bands] [--screenshot PNG]
// the run.json beside the page holds to SCHEMA (run.schema.json, checked by
// Ajv) and is the data the page carries; the page draws without a console
// error, holds one lane per sound of the INI (LANES), of which only the
// sound INDEX shows it failed, shows a red mark for the expectation at LINE
// and lists it first (a span with a tick where it first failed), draws the
// expectation at the span LINE as a span, lists the warning of LINE (and no
// other) with its mark on the axis, names the render's rate HZ (48000 unless
// given), and moves its cursor when the player's position is set. And that
// it says what happened: it lists every expectation, each line whole and in
// sight (no inner scroll box); its legend has a swatch, drawn alike, for each
// kind of mark the chart draws; the one-shot sound INDEX's volume line ends
// where the sound does; the panel's write of VALUE to NAME at T is marked
// on its plot at that value, though the module left another; each plot is
// labelled at round values and NAME reads VALUE at T under the cursor; the
// cursor never crosses a label of the time axis; the lane INDEX, which
// shares its buffer with the sound KEY and was never commanded, says so
// and claims no play of its own; the picture of the sound decodes to a
// panel a channel and shows the sound; with --bands, each baseline's
// difference in a band has a row whose bars and reading, once the
// expectation is clicked (the player at its start) and at a later moment of
// its span, are the baseline's and the run's band levels there as run.json
// holds them, and say the cursor is outside once it is. Prints how long the
// page took to draw.
// Exit 0 when all held.
import { execSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { inflateSync } from "node:zlib";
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
const oneShot = option("--one-shot");
const written = option("--written")?.split(":");
const reading = option("--reading")?.split(":");
const shared = option("--shared")?.split(":");
const bands = rest.includes("--bands");
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

// Every expectation listed, each on one piece of the page, none cut by a box
// around it, and each the topmost thing at its middle once scrolled to.
async function checkList(page) {
  const list = await page.evaluate(() => {
    const items = [...document.querySelectorAll("#expectations li")];
    const clipped = items.filter((li) => {
      const r = li.getBoundingClientRect();
      for (let up = li.parentElement; up && up !== document.body; up = up.parentElement) {
        const style = getComputedStyle(up), box = up.getBoundingClientRect();
        if (style.overflowY === "visible" && style.overflowX === "visible") continue;
        if (r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5 || r.left < box.left - 0.5 || r.right > box.right + 0.5) return true;
        if (up.scrollHeight > up.clientHeight + 1 || up.scrollWidth > up.clientWidth + 1) return true;
      }
      return false;
    }).length;
    const split = items.filter((li) => li.getClientRects().length !== 1).length;
    const hidden = items.filter((li) => {
      li.scrollIntoView({ block: "center" });
      const r = li.getBoundingClientRect();
      const at = document.elementFromPoint(r.left + Math.min(40, r.width / 2), r.top + r.height / 2);
      return !(at && li.contains(at));
    }).length;
    window.scrollTo(0, 0);
    return { count: items.length, clipped, split, hidden };
  });
  check(list.count === runJson.expectations.length, `${list.count} expectations listed, not all ${runJson.expectations.length}`);
  check(list.clipped === 0, `${list.clipped} listed expectations cut by a scroll box`);
  check(list.split === 0, `${list.split} listed expectations split across columns`);
  check(list.hidden === 0, `${list.hidden} listed expectations not in sight where they stand`);
}

// Each kind of mark the chart draws, by its classes, has a legend swatch of
// the same classes, painted alike.
async function checkLegend(page) {
  const result = await page.evaluate(() => {
    const ignore = new Set(["grid", "level", "row", "label", "dim", "tick", "note", "shared-note", "reading", "written-value", "lane",
                            "flash"]);
    const kinds = new Set();
    document.querySelectorAll("#chart [class]").forEach((el) => {
      const classes = [...el.classList].filter((c) => !ignore.has(c)).sort().join(" ");
      if (classes && el.tagName !== "text") kinds.add(el.tagName + "." + classes);
    });
    const missing = [], unlike = [];
    kinds.forEach((kind) => {
      const [, classes] = kind.split(".");
      const selector = "." + classes.split(" ").join(".");
      const swatch = [...document.querySelectorAll("#legend svg " + selector)]
        .find((el) => [...el.classList].filter((c) => !ignore.has(c)).sort().join(" ") === classes);
      if (!swatch) { missing.push(kind); return; }
      const drawn = document.querySelector("#chart " + selector);
      const paint = (el) => { const s = getComputedStyle(el); return [s.fill, s.stroke, s.strokeDasharray].join(" / "); };
      if (paint(swatch) !== paint(drawn)) unlike.push(kind + ": " + paint(swatch) + " against " + paint(drawn));
    });
    return { kinds: [...kinds], missing, unlike, shown: getComputedStyle(document.getElementById("legend")).display !== "none" };
  });
  check(result.shown && result.kinds.length > 0, "no legend shown");
  check(result.missing.length === 0, `marks without a legend swatch: ${result.missing.join(", ")}`);
  check(result.unlike.length === 0, `legend swatches drawn otherwise than their marks: ${result.unlike.join("; ")}`);
  for (const kind of ["volume", "pan"]) {
    check(await page.locator(`#legend [data-mark="${kind}"]`).count() === 1, `the legend does not name the ${kind} line`);
  }
}

// The largest x a path's d reaches.
const pathEnd = (d) => Math.max(...[...d.matchAll(/[MH]([-\d.]+)/g)].map((m) => Number(m[1])));

// A one-shot's volume line ends with its play, not at the run's end.
async function checkOneShot(page, index) {
  const lane = await page.evaluate((index) => {
    const g = document.querySelector(`#chart g.lane[data-index="${index}"]`);
    const once = [...g.querySelectorAll("rect.once")].map((r) => Number(r.getAttribute("x")) + Number(r.getAttribute("width")));
    const volume = g.querySelector("path.volume");
    return { once, volume: volume && volume.getAttribute("d"), width: document.getElementById("chart").viewBox.baseVal.width };
  }, index);
  check(lane.once.length === 1 && lane.volume, `the one-shot lane ${index} shows ${lane.once.length} plays and ${lane.volume ? "a" : "no"} volume line`);
  if (!lane.volume || lane.once.length !== 1) return;
  const end = pathEnd(lane.volume);
  check(Math.abs(end - lane.once[0]) < 1.5, `the one-shot's volume line ends at x ${end}, not where it ends (${lane.once[0]})`);
  check(end < lane.width - 100, `the one-shot's volume line runs on to the run's end (x ${end})`);
}

// The panel's write stands on its variable's plot at the value written, where the module left another.
async function checkWritten(page, run, [name, at, value]) {
  const variable = run.variables.find((v) => v.name === name);
  const left = variable ? variable.points.filter((p) => p[0] <= Number(at) + 1e-9).pop() : null;
  check(left && left[1] !== Number(value), `${name} is not a variable the module left other than ${value} at ${at} s`);
  const mark = await page.evaluate(([name, at, value]) => {
    const marks = [...document.querySelectorAll("#chart path.written")]
      .filter((m) => m.dataset.variable === name && Math.abs(Number(m.dataset.seconds) - Number(at)) < 1e-6);
    const tick = [...document.querySelectorAll("#chart text.tick")].find((t) => t.dataset.variable === name && t.textContent === value);
    if (marks.length !== 1) return { count: marks.length };
    const box = marks[0].getBBox();
    return { count: 1, value: marks[0].dataset.value, y: box.y + box.height / 2, tickY: tick ? Number(tick.getAttribute("y")) - 3.5 : null };
  }, [name, at, value]);
  check(mark.count === 1 && mark.value === value, `no mark of the panel's write ${value} to ${name} at ${at} s (${JSON.stringify(mark)})`);
  check(mark.tickY !== null && Math.abs(mark.y - mark.tickY) < 1, `the mark of ${name} ${value} is not at ${value} on its plot (${JSON.stringify(mark)})`);
}

// Every plot labelled at round values: at least two, evenly 1, 2 or 5 times a power of ten apart.
async function checkTicks(page) {
  const rows = await page.evaluate(() => {
    const byName = {};
    document.querySelectorAll("#chart text.tick").forEach((t) => (byName[t.dataset.variable] ||= []).push(Number(t.textContent)));
    return byName;
  });
  for (const v of runJson.variables) {
    const ticks = (rows[v.name] || []).sort((a, b) => a - b);
    const steps = ticks.slice(1).map((t, i) => t - ticks[i]);
    const round = steps.length > 0 && steps.every((d) => Math.abs(d - steps[0]) < 1e-9 * Math.abs(steps[0])) &&
      [1, 2, 5].some((m) => { const k = Math.log10(steps[0] / m); return Math.abs(k - Math.round(k)) < 1e-9; }) &&
      ticks.every((t) => Math.abs(t / steps[0] - Math.round(t / steps[0])) < 1e-9);
    check(round, `${v.name} is labelled at ${JSON.stringify(ticks)}, not at round values`);
  }
}

// A variable's value under the cursor, beside its name.
async function checkReading(page, [name, at, value]) {
  await page.evaluate((t) => { document.getElementById("player").currentTime = t; }, Number(at));
  await page.waitForFunction((t) => Math.abs(Number(document.getElementById("cursor").dataset.seconds) - t) < 0.01, Number(at));
  const text = await page.evaluate((name) => [...document.querySelectorAll("#chart text.reading")].find((t) => t.dataset.variable === name)?.textContent, name);
  check(text === `${value} at ${at} s`, `${name} reads "${text}" under the cursor at ${at} s, not ${value}`);
}

// The cursor and the time axis's labels never overlap: at 0 s, and on a labelled second.
async function checkCursorAndAxis(page) {
  for (const t of [0, 6]) {
    await page.evaluate((t) => { document.getElementById("player").currentTime = t; }, t);
    await page.waitForFunction((t) => Math.abs(Number(document.getElementById("cursor").dataset.seconds) - t) < 0.01, t);
    const hit = await page.evaluate(() => {
      const c = document.getElementById("cursor").getBoundingClientRect();
      return [...document.querySelectorAll("#chart text")].filter((t) => /^\d+(\.\d+)? s$/.test(t.textContent)).filter((t) => {
        const r = t.getBoundingClientRect();
        return c.left <= r.right + 1 && c.right >= r.left - 1 && c.top <= r.bottom && c.bottom >= r.top;
      }).map((t) => t.textContent);
    });
    check(hit.length === 0, `the cursor at ${t} s crosses the axis label ${hit.join(", ")}`);
  }
}

// A lane whose buffer another sound commanded says it is that one's buffer, and draws no play as its own.
async function checkShared(page, run, [index, key]) {
  const lane = run.sounds[Number(index)];
  const owner = run.sounds.find((s) => s.key === key);
  check(lane && lane.sharedWith.includes(key) && lane.othersPlay.length > 0,
    `run.json does not say the sound ${index} shares its buffer with ${key} and played for it: ${JSON.stringify(lane && [lane.sharedWith, lane.othersPlay])}`);
  check(owner && owner.othersPlay.length === 0, `run.json says ${key}, which the panel commanded, played for another sound`);
  const drawn = await page.evaluate(([index, ownerIndex]) => {
    const g = (i) => document.querySelector(`#chart g.lane[data-index="${i}"]`);
    const note = document.querySelector(`#chart text.shared-note[data-index="${index}"]`);
    return {
      note: note ? note.textContent : "",
      own: g(index).querySelectorAll("rect.once:not(.shared), rect.loop:not(.shared), path.volume, path.pan").length,
      shared: g(index).querySelectorAll("rect.shared").length,
      ownerShared: g(ownerIndex).querySelectorAll("rect.shared").length,
      ownerPlays: g(ownerIndex).querySelectorAll("rect.loop:not(.shared), rect.once:not(.shared)").length,
    };
  }, [Number(index), owner ? owner.index : -1]);
  check(drawn.note.includes(`shared buffer with ${key}`), `the lane ${index} does not say it is the shared buffer with ${key}: "${drawn.note}"`);
  check(drawn.own === 0 && drawn.shared > 0, `the lane ${index} draws ${drawn.own} plays or lines of its own and ${drawn.shared} of the shared buffer`);
  check(drawn.ownerPlays > 0 && drawn.ownerShared === 0, `the lane of ${key} does not draw its plays as its own`);
}

// What the row of a difference in a band shows with the cursor at the
// player's position: each band's bar, then and now, and the reading.
async function bandsShown(page, index) {
  return page.evaluate((index) => ({
    t: document.getElementById("player").currentTime,
    reading: document.querySelector(`#chart text.reading[data-bands="${index}"]`)?.textContent,
    then: [...document.querySelectorAll(`#chart rect.bar-then[data-bands="${index}"]`)].map((r) => [r.dataset.db, Number(r.getAttribute("height"))]),
    now: [...document.querySelectorAll(`#chart rect.bar-now[data-bands="${index}"]`)].map((r) => [r.dataset.db, Number(r.getAttribute("height"))]),
  }), index);
}

// Each baseline's difference in a band reads both spectra at the cursor.
async function checkBands(page, run) {
  const differences = run.expectations.map((e, i) => [e, i]).filter(([e]) => e.bands);
  check(differences.length > 0, "run.json holds no baseline's difference in a band");
  const at = (runs, t) => { const r = runs.find((r) => t >= r[0] - 5e-4 && t < r[1] - 5e-4); return r ? r.slice(2) : null; };
  const bar = (db) => (db + 80) / 80 * 40;
  for (const [e, i] of differences) {
    const rows = await page.locator(`#chart rect.bar-then[data-bands="${i}"]`).count();
    check(rows === e.bands.hz.length, `the difference ${i} shows ${rows} bands, not its ${e.bands.hz.length}`);
    const within = Math.min(e.to - 0.005, e.from + (e.to - e.from) * 0.6);
    for (const move of ["click", within, e.to + 0.3]) {
      if (move === "click") await page.click(`#expectations a[data-exp="${i}"]`);
      else await page.evaluate((t) => { document.getElementById("player").currentTime = t; }, move);
      const wanted = move === "click" ? e.failedAt : move;
      await page.waitForFunction((t) => Math.abs(Number(document.getElementById("cursor").dataset.seconds) - t) < 0.002, wanted);
      const shown = await bandsShown(page, i);
      const then = at(e.bands.then, shown.t), now = at(e.bands.now, shown.t);
      const where = `the difference ${i} at ${shown.t} s`;
      if (!then) {
        check(move === e.to + 0.3, `${where}: the cursor is not in its span`);
        check(shown.reading?.startsWith("the cursor is outside"), `${where}: reads "${shown.reading}" outside its span`);
        check(shown.then.every(([, h]) => h === 0) && shown.now.every(([, h]) => h === 0), `${where}: bars shown outside its span`);
        continue;
      }
      check(move !== e.to + 0.3, `${where}: the cursor is in its span after it`);
      const b = e.bands.band;
      check(shown.reading?.includes(`: ${then[b]} dBFS then, ${now[b]} dBFS now`), `${where}: reads "${shown.reading}", not ${then[b]} then and ${now[b]} now`);
      e.bands.hz.forEach((hz, k) => {
        check(shown.then[k][0] === String(then[k]) && Math.abs(shown.then[k][1] - bar(then[k])) < 0.2,
          `${where}: the ${hz} Hz bar then is ${JSON.stringify(shown.then[k])}, not ${then[k]} dBFS`);
        check(shown.now[k][0] === String(now[k]) && Math.abs(shown.now[k][1] - bar(now[k])) < 0.2,
          `${where}: the ${hz} Hz bar now is ${JSON.stringify(shown.now[k])}, not ${now[k]} dBFS`);
      });
    }
  }
}

// A PNG file as a decoder stricter than a browser reads it: every chunk's
// CRC holds and the image data inflates (zlib checks its own Adler-32) to a
// filter byte and WIDTH indexes for each row. What is wrong, or "".
function pngFault(file) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    for (let k = 0; k < 8; ++k) n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1;
    return n >>> 0;
  });
  const crc = (bytes) => (bytes.reduce((c, b) => crcTable[(c ^ b) & 0xff] ^ (c >>> 8), 0xffffffff) ^ 0xffffffff) >>> 0;
  const chunks = [];
  for (let at = 8; at + 12 <= file.length; at += 12 + file.readUInt32BE(at)) {
    const length = file.readUInt32BE(at), type = file.toString("latin1", at + 4, at + 8);
    if (crc(file.subarray(at + 4, at + 8 + length)) !== file.readUInt32BE(at + 8 + length)) return `the ${type} chunk's CRC`;
    chunks.push({ type, data: file.subarray(at + 8, at + 8 + length) });
  }
  const header = chunks[0]?.type === "IHDR" ? chunks[0].data : null;
  if (!header || chunks.at(-1).type !== "IEND") return "no IHDR first or no IEND last";
  let rows;
  try { rows = inflateSync(Buffer.concat(chunks.filter((c) => c.type === "IDAT").map((c) => c.data))); }
  catch (error) { return `its image data: ${error.message}`; }
  const expected = header.readUInt32BE(4) * (header.readUInt32BE(0) + 1);
  return rows.length === expected ? "" : `${rows.length} bytes of rows, not ${expected}`;
}

// The picture of the sound, as the page shows it: a well-formed PNG that
// decodes in the browser to a panel of 256 rows for each channel, 2 rows
// apart, a column for each 10 ms of the run, and shows sound (its pixels
// handed over as data, since a page opened from disk may not read a file's).
async function checkPicture(page, run) {
  check(await page.locator("#chart image").getAttribute("href") === run.sound.png, "the chart does not show the run's picture");
  const file = readFileSync(join(dirname(report), run.sound.png));
  const fault = pngFault(file);
  check(fault === "", `${run.sound.png} is not a well-formed PNG file: ${fault}`);
  const bytes = file.toString("base64");
  const picture = await page.evaluate(async (bytes) => {
    const image = new Image();
    image.src = "data:image/png;base64," + bytes;
    try { await image.decode(); } catch (error) { return { error: String(error) }; }
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let lit = 0;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 0) ++lit;
    return { width: image.naturalWidth, height: image.naturalHeight, lit: lit / (pixels.length / 4) };
  }, bytes);
  if (picture.error) return check(false, `${run.sound.png} does not decode: ${picture.error}`);
  const panels = run.sound.channels > 1 ? 2 : 1;
  check(picture.height === panels * 256 + (panels - 1) * 2, `${run.sound.png} is ${picture.height} rows high, not ${panels} panels`);
  check(Math.abs(picture.width - run.sound.seconds * 100) <= 1, `${run.sound.png} is ${picture.width} columns wide for ${run.sound.seconds} s`);
  check(picture.lit > 0.01, `${run.sound.png} shows no sound (${(picture.lit * 100).toFixed(2)} % of it not black)`);
}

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

  await checkList(page);
  await checkLegend(page);
  if (oneShot) await checkOneShot(page, oneShot);
  if (written) await checkWritten(page, runJson, written);
  await checkTicks(page);
  if (reading) await checkReading(page, reading);
  await checkCursorAndAxis(page);
  if (shared) await checkShared(page, runJson, shared);
  if (bands) await checkBands(page, runJson);
  await checkPicture(page, runJson);

  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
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
