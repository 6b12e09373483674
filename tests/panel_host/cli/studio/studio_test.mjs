// `panelhost studio` on a copy of the demo aircraft, driven from the page in
// the machine's Chromium (headless) as a builder would drive it, the sound
// heard as the page receives it (the stream's binary frames):
//   node studio_test.mjs PANELHOST AIRCRAFT OUT [--screenshot PNG]
// PANELHOST runs under Wine; AIRCRAFT is a copy of examples/demo_aircraft the
// test may edit; OUT a folder for the replays. It checks, in order: the
// requests a page of another site or without the token makes are refused;
// every sound of the INI has its strip; the engine's loop raises the stream's
// level; its rate slider moves the stream's pitch (FFT of the stream); a
// paused simulator is silent; an unreadable WAV's box is on the page and the
// frames wait for its OK; an INI edit brings its new sound and its check
// finding; a saved take and the session's last take fly in `panelhost run` to
// the session's own samples, byte for byte; Ctrl-C ends it with its files.
// Waits are for conditions (the stream's frames, the page's state), never for time.
import { spawn, execFileSync, execSync } from "node:child_process";
import { copyFileSync, readFileSync, writeFileSync, appendFileSync, existsSync, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import http from "node:http";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "../report/browser/package.json"));
const { chromium } = require("playwright-core");

const [panelhost, aircraft, out, ...rest] = process.argv.slice(2);
const screenshot = rest.includes("--screenshot") ? rest[rest.indexOf("--screenshot") + 1] : null;
const failures = [];
const check = (ok, what, found) => { if (!ok) { failures.push(what); console.log("FAILED: " + what + (found === undefined ? "" : ` (found ${found})`)); } else console.log("ok: " + what); };
const winePath = (p) => execFileSync("winepath", ["-w", p], { stdio: ["ignore", "pipe", "ignore"] }).toString().trim();
const TIMEOUT = 60000;

// [SECTION] The studio, and what it says
const studio = spawn("wine", [panelhost, "studio", winePath(aircraft), "--no-device"], { detached: true, stdio: ["ignore", "pipe", "pipe"] });
let said = "";
studio.stdout.on("data", (d) => { said += d.toString(); });
studio.stderr.on("data", (d) => { said += d.toString(); });
const ended = new Promise((resolve) => studio.on("exit", (code) => resolve(code)));
// A wait that fails shows what the studio said, and ends it.
process.on("uncaughtException", (e) => {
  console.log(`${e.stack}\nthe studio said:\n${said}`);
  try { process.kill(-studio.pid, "SIGKILL"); } catch {}
  process.exit(1);
});
const address = await new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error("the studio printed no address:\n" + said)), TIMEOUT);
  const look = () => { const m = said.match(/open (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+))/); if (m) { clearTimeout(timer); resolve(m); } };
  studio.stdout.on("data", look);
  studio.on("exit", () => reject(new Error("the studio ended:\n" + said)));
  look();
});
const [, url, port, token] = address;

// [SECTION] Refused requests
const refusals = [];  // what each refused request was told, said when a check of them fails
function request(path, headers, upgrade, method = "GET") {
  return new Promise((resolve) => {
    const r = http.request({ host: "127.0.0.1", port: Number(port), path, method, agent: false, headers: {
      ...(upgrade ? { Connection: "Upgrade", Upgrade: "websocket", "Sec-WebSocket-Version": "13", "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==" } : {}),
      ...headers } });
    r.on("response", (res) => {
      let body = "";
      res.on("data", (d) => { body += d; });
      res.on("end", () => { if (res.statusCode !== 200) refusals.push(`${path}: ${res.statusCode} ${body.trim()}`); resolve(res.statusCode); });
    });
    r.on("upgrade", (res, socket) => { socket.destroy(); resolve(101); });
    r.on("error", (e) => resolve("error " + e.message));
    r.end(method === "POST" ? "hello" : undefined);
  });
}
const own = { Host: `127.0.0.1:${port}` };
{ const got = await request(`/?token=${token}`, own); check(got === 200, "the page with the token is served", `${got}: ${refusals.join("; ")}`); }
// Each refused: [what, path, headers, a WebSocket upgrade, the status]
const wrongToken = token.replace(/.$/, (c) => (c === "0" ? "1" : "0"));
const refusedCases = [
  ["a wrong token", `/?token=${wrongToken}`, own, false, 403],
  ["no token", `/`, own, false, 403],
  ["the token given twice", `/?token=${token}&token=${token}`, own, false, 403],
  ["a foreign Host (DNS rebinding)", `/?token=${token}`, { Host: `evil.example:${port}` }, false, 403],
  ["a Host at another port", `/?token=${token}`, { Host: `127.0.0.1:${Number(port) + 1}` }, false, 403],
  ["a Host without the port", `/?token=${token}`, { Host: "localhost" }, false, 403],
  ["a foreign Origin", `/?token=${token}`, { ...own, Origin: "http://evil.example" }, false, 403],
  ["a stream from a foreign Origin", `/stream?token=${token}`, { ...own, Origin: "http://evil.example" }, true, 403],
  ["a stream from an Origin of another port", `/stream?token=${token}`, { ...own, Origin: `http://127.0.0.1:${Number(port) + 1}` }, true, 403],
  ["a stream from a page opened from a file", `/stream?token=${token}`, { ...own, Origin: "null" }, true, 403],
  ["a stream with a wrong token", `/stream?token=bad`, { ...own, Origin: `http://127.0.0.1:${port}` }, true, 403],
  ["a path out of the session's folder", `/session/..%5Csound.ini?token=${token}`, own, false, 404],
  ["a path up out of the session's folder", `/session/../sound.ini?token=${token}`, own, false, 404],
  ["a hidden file of the session's folder", `/session/.panelhost?token=${token}`, own, false, 404],
  ["a path the studio does not serve", `/sound.ini?token=${token}`, own, false, 404],
];
for (const [what, path, headers, upgrade, status] of refusedCases) {
  const got = await request(path, headers, upgrade);
  check(got === status, `${what} is refused (${status})`, got);
}
{ const got = await request(`/stream?token=${token}`, { ...own, Origin: `http://localhost:${port}` }, true); check(got === 101, "a stream of the studio's own page opens", got); }
{ const got = await request(`/?token=${token}`, { ...own, "Content-Length": "5" }, false, "POST"); check(got === 405, "a POST is not answered (the studio answers GET only)", got); }

// [SECTION] The page and its stream
const executablePath = process.env.KX4_CHROMIUM || execSync("command -v chromium || command -v chromium-browser", { shell: "/bin/sh" }).toString().trim();
const browser = await chromium.launch({ executablePath, headless: true, args: ["--disable-gpu", "--no-first-run", "--autoplay-policy=no-user-gesture-required"] });
const page = await browser.newPage({ viewport: { width: 1500, height: 1000 } });
const errors = [];
page.on("pageerror", (e) => errors.push(String(e)));
const chunks = [];   // {take, frame, samples: Int16Array, channels, rate}
const states = [];   // each state the page was sent
let arrived = [];  // the waits for the stream's next frame
page.on("websocket", (ws) => ws.on("framereceived", ({ payload }) => {
  const waiting = arrived; arrived = [];
  waiting.forEach((resolve) => resolve());
  if (typeof payload === "string") { const m = JSON.parse(payload); if (m.type === "state") states.push(m); return; }
  const b = Buffer.from(payload);
  const take = b.readUInt32LE(0), frame = b.readUInt32LE(4), rate = b.readUInt32LE(8), channels = b.readUInt32LE(12);
  const samples = new Int16Array(b.buffer.slice(b.byteOffset + 16, b.byteOffset + b.length));
  chunks.push({ take, frame, rate, channels, samples });
}));
await page.goto(url);
const waitPage = (what, fn, arg) => page.waitForFunction(fn, arg, { timeout: TIMEOUT }).catch(() => { throw new Error("timed out: " + what); });
// Each look at the condition follows a frame of the stream (sound or state) as it arrives.
const waitChunks = async (what, test) => {
  const start = Date.now();
  while (!test()) {
    if (Date.now() - start > TIMEOUT) throw new Error("timed out: " + what);
    await new Promise((resolve) => { arrived.push(resolve); setTimeout(resolve, TIMEOUT); });
  }
};
const lastState = () => states[states.length - 1];
// The stream's frames from the first frame whose state shows `test` on.
async function framesAfter(what, test, count) {
  await waitChunks(what, () => states.some(test));
  const s = states.find(test);
  await waitChunks(`${count} frames after ${what}`, () => chunks.filter((c) => c.take === s.take && c.frame > s.frame).length >= count);
  return chunks.filter((c) => c.take === s.take && c.frame > s.frame).slice(0, count);
}
const rms = (list) => {
  let sum = 0, n = 0;
  for (const c of list) for (const v of c.samples) { sum += v * v; n++; }
  return n ? Math.sqrt(sum / n) / 32768 : 0;
};
const db = (x) => (x > 0 ? 20 * Math.log10(x) : -Infinity);

// The loudest band of the stream's left channel (a real FFT of 16384 frames).
function dominantHz(list) {
  const N = 16384, rate = list[0].rate, channels = list[0].channels;
  const mono = [];
  for (const c of list) for (let i = 0; i < c.samples.length; i += channels) mono.push(c.samples[i] / 32768);
  const re = new Float64Array(N), im = new Float64Array(N);
  for (let i = 0; i < N; i++) re[i] = (mono[i] || 0) * (0.5 - 0.5 * Math.cos(2 * Math.PI * i / (N - 1)));
  for (let i = 1, j = 0; i < N; i++) { let bit = N >> 1; for (; j & bit; bit >>= 1) j ^= bit; j ^= bit; if (i < j) { [re[i], re[j]] = [re[j], re[i]]; [im[i], im[j]] = [im[j], im[i]]; } }
  for (let len = 2; len <= N; len <<= 1) {
    const a = -2 * Math.PI / len;
    for (let i = 0; i < N; i += len) for (let k = 0; k < len / 2; k++) {
      const cr = Math.cos(a * k), ci = Math.sin(a * k), p = i + k, q = p + len / 2;
      const tr = re[q] * cr - im[q] * ci, ti = re[q] * ci + im[q] * cr;
      re[q] = re[p] - tr; im[q] = im[p] - ti; re[p] += tr; im[p] += ti;
    }
  }
  let best = 1;
  for (let k = 2; k < N / 2; k++) if (re[k] * re[k] + im[k] * im[k] > re[best] * re[best] + im[best] * im[best]) best = k;
  return best * rate / N;
}

// Every sound of the INI, each with its strip: its key, its file and its control variable.
const iniText = readFileSync(join(aircraft, "sound.ini"), "utf8");
const iniSounds = [...iniText.matchAll(/^Sound(\d\d)=([^,\r\n]+)/gm)].map((m) => ({ key: "Sound" + m[1], file: m[2] }));
await waitPage("the strips", (n) => document.querySelectorAll(".strip").length === n, iniSounds.length);
for (const s of iniSounds) {
  const text = await page.locator(`.strip[data-key="${s.key}"] .name`).innerText().catch(() => "");
  check(text.includes(s.file), `the strip of ${s.key} names ${s.file} (${JSON.stringify(text)})`);
}
check((await page.locator(`.strip[data-key="Sound00"] [data-command]`).count()) === 13, "each strip has a button for every command, 0 to 12");
check((await page.locator(`.strip[data-key="Sound00"] [data-command="2"]`).innerText()).startsWith("2 loop"), "a command's button names its number and meaning");
check((await page.locator(`input[data-variable="demo_engine_rate"]`).count()) === 1, "the engine's rate variable has its slider");

// The engine's loop: the stream's level rises from silence.
const engine = `.strip[data-key="Sound00"]`;
await waitChunks("the first frames", () => chunks.length >= 5);
const before = rms(chunks.slice(-5));
await page.click(`${engine} [data-command="2"]`);
const looping = await framesAfter("the engine looping", (s) => s.values.demo_engine === 2, 10);
const after = rms(looping);
check(before === 0 && db(after) > -40, `the engine's loop raises the stream's level: ${db(before)} dBFS before, ${db(after).toFixed(1)} dBFS after`);
await waitPage("the strip's state", () => document.querySelector(`.strip[data-key="Sound00"] .state`).textContent === "looping");
check(true, "the engine's strip shows it looping");

// Its rate slider: the pitch follows, twice the rate twice the frequency.
async function setSlider(variable, value) {
  await page.evaluate(([variable, value]) => {
    const input = document.querySelector(`input[data-variable="${variable}"]`);
    input.value = value;
    input.dispatchEvent(new Event("input"));
  }, [variable, value]);
}
await setSlider("demo_engine_rate", 11025);
const slow = dominantHz(await framesAfter("the rate at 11025 Hz", (s) => s.values.demo_engine_rate === 11025, 8));
await setSlider("demo_engine_rate", 22050);
const fast = dominantHz(await framesAfter("the rate at 22050 Hz", (s) => s.values.demo_engine_rate === 22050, 8));
check(Math.abs(fast / slow - 2) < 0.1, `the stream's pitch follows the rate: ${slow.toFixed(1)} Hz at 11025 Hz, ${fast.toFixed(1)} Hz at 22050 Hz`);

// The simulator paused: silence.
await page.click("#pause");
const paused = await framesAfter("the pause", (s) => s.paused && s.values.FSSimIsPaused === 1, 6);
check(rms(paused) === 0, `a paused simulator is silent (${db(rms(paused))} dBFS)`);
await page.click("#pause");
await framesAfter("the pause's end", (s) => !s.paused && s.values.FSSimIsPaused === 0, 2);

// The page as the builder sees it now: the engine looping, the mix and its spectrogram moving.
await waitPage("the page unpaused", () => document.getElementById("pause").textContent === "Pause" && window.studio.chunks > 0);
const shownFrom = chunks.length;
await waitChunks("the spectrogram's columns", () => chunks.length >= shownFrom + 30);
if (screenshot) await page.screenshot({ path: screenshot, fullPage: false });

// A WAV made unreadable: its box on the page, the frames waiting until OK.
const engineWav = join(aircraft, "engine.wav");
const goodEngine = readFileSync(engineWav);
writeFileSync(engineWav, "this is not a wave file any more\n");
await waitPage("the box", () => document.getElementById("box").classList.contains("open"));
const boxText = await page.locator("#box-text").innerText();
check(/engine\.wav/i.test(boxText), `the module's box is on the page: ${JSON.stringify(boxText.slice(0, 80))}`);
const opened = states.findIndex((s) => s.box);
const waitingFrame = states[opened].frame;
await waitChunks("the box's heartbeats", () => states.slice(opened).filter((s) => s.box).length >= 6);
const whileOpen = states.slice(opened).filter((s) => s.box);
check(whileOpen.every((s) => s.frame === waitingFrame) && whileOpen[whileOpen.length - 1].box.waitedMs >= 400,
      `the frames wait while the box is open (frame ${waitingFrame} for ${whileOpen[whileOpen.length - 1].box.waitedMs.toFixed(0)} ms)`);
const chunksWhileOpen = chunks.filter((c) => c.take === states[opened].take && c.frame >= waitingFrame).length;
check(chunksWhileOpen === 0, `no sound is rendered while the box waits (${chunksWhileOpen} frames)`);
await waitPage("the check's finding of the WAV", () => [...document.querySelectorAll("#findings li")].some((li) => /engine\.wav/i.test(li.textContent)));
check(true, "the check's finding about engine.wav is on the page");
// Every box of the failed load answered in turn, until the frames go on.
const boxTake = states[opened].take;
for (let answered = 0; ; ) {
  const now = lastState();
  if (!now.box && now.take === boxTake && now.frame > waitingFrame) break;
  if (!now.box || answered > 5) { const n = states.length; await waitChunks("the next state", () => states.length > n); continue; }
  const n = states.length, shown = now.boxes;
  await page.click("#box-ok");
  ++answered;
  await waitChunks("the box answered", () => states.slice(n).some((s) => !s.box || s.boxes > shown));
}
check(true, "after OK the frames go on");
writeFileSync(engineWav, goodEngine);
await waitPage("the engine mended", () => [...document.querySelectorAll("#findings li")].every((li) => !/engine\.wav/i.test(li.textContent)))
  .catch(async (e) => { console.log(await page.locator("#findings").innerText(), await page.locator("#log").innerText(), said); throw e; });

// An INI edit: its new sound's strip, and the check's finding of it with its line.
const edited = iniText.replace(/^MaxSounds=5/m, "MaxSounds=6").replace(/^\[Sounds\]/m, "[Sounds]\nSound05=missing.wav")
  .replace(/^\[LVars\]/m, "[LVars]\nLvar05=demo_missing");
writeFileSync(join(aircraft, "sound.ini"), edited);
const missingLine = edited.split("\n").findIndex((l) => l.startsWith("Sound05=")) + 1;
await waitPage("the new sound's strip", () => document.querySelector('.strip[data-key="Sound05"]') !== null);
check((await page.locator('.strip[data-key="Sound05"] .name').innerText()).includes("missing.wav"), "the edited INI's new sound has its strip");
const findings = await page.locator("#findings li").allInnerTexts();
check(findings.some((f) => f.startsWith(`sound.ini:${missingLine}: error:`) && f.includes("Sound05")),
      `the check's finding of the new sound stands on its line ${missingLine}: ${JSON.stringify(findings)}`);

// A take, saved as a scenario: the engine started, spooled up, stopped.
const takeBefore = lastState().take;
await page.click("#mark");
await waitChunks("the new take", () => lastState().take > takeBefore && lastState().frame > 3);
const take = lastState().take;
await page.click(`${engine} [data-command="2"]`);
await framesAfter("the loop in the take", (s) => s.take === take && s.values.demo_engine === 2, 3);
await setSlider("demo_engine_rate", 16000);
await framesAfter("the take's rate", (s) => s.take === take && s.values.demo_engine_rate === 16000, 3);
await page.click(`${engine} [data-command="0"]`);
await framesAfter("the take's stop", (s) => s.take === take && s.values.demo_engine === 0, 2);
await page.fill("#save-name", "studio_take");
await page.click("#save");
await waitPage("the save", () => window.studio.saved !== undefined);
const saved = await page.evaluate(() => window.studio.saved);
check(saved.file === "studio_take.scn" && /expect demo_engine == 0/.test(saved.text), `the take is saved with its expectations (${saved.frames} frames)`);
{ const got = await request(`/session/studio_take.scn?token=${token}`, own); check(got === 200, "the saved scenario is served from the session's folder", got); }
await page.screenshot({ path: join(out, "last.png") });
check(errors.length === 0, `the page ran without errors: ${errors.join("; ")}`);
await browser.close();

// Ctrl-C, as a terminal sends it to the studio's processes.
process.kill(-studio.pid, "SIGINT");
const code = await Promise.race([ended, new Promise((r) => setTimeout(() => r("still running"), TIMEOUT))]);
check(code === 0 && /the session's files/.test(said), `Ctrl-C ends the studio cleanly (exit ${code})`);

// [SECTION] The saved take and the session's last take, flown by `panelhost run`
const sessionFolder = join(aircraft, "studio");
const sessionWav = readFileSync(join(sessionFolder, "session.wav"));
function fly(scenario, folder) {
  mkdirSync(folder, { recursive: true });
  try {
    execFileSync("wine", [panelhost, "run", "--scenario", winePath(scenario), "--no-device", "--quiet", "--out", winePath(folder)], { stdio: "pipe" });
    return 0;
  } catch (e) { return e.status; }
}
check(fly(join(sessionFolder, "studio_take.scn"), join(out, "take")) === 0, "panelhost run flies the saved take, its expectations met");
const takeWav = readFileSync(join(out, "take", "sound.wav"));
const span = takeWav.length - 44;
check(span > 0 && sessionWav.length >= takeWav.length && takeWav.subarray(44).equals(sessionWav.subarray(44, 44 + span)),
      `the saved take renders the session's samples byte for byte over its span (${span} bytes)`);
check(fly(join(sessionFolder, "session.scn"), join(out, "session")) === 0, "panelhost run flies the session's last take");
check(readFileSync(join(out, "session", "sound.wav")).equals(sessionWav), "the session's last take renders session.wav byte for byte");

console.log(failures.length ? `${failures.length} failed` : "all held");
process.exit(failures.length ? 1 : 0);
