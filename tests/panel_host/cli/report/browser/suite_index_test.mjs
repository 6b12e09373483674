// Opens the index.html a `panelhost test` left in the machine's Chromium,
// headless, as a builder opens it from disk, and checks what they look at:
//   node suite_index_test.mjs INDEX [--met NAME]... [--unmet NAME]... [--unread NAME]...
//        [--uncovered KEY]... [--lists NAME TEXT]... [--shows NAME TEXT]... [--screenshot PNG]
// one row a scenario named, green for met, red for unmet, grey for a
// scenario that did not read, and nothing else, each showing its name as
// written; each met or unmet row links a report.html that opens and draws
// its chart; the sounds not covered are listed, exactly those KEYs, and
// marked in the coverage table. The row of NAME lists TEXT among what was
// found (--lists), and the report it links shows TEXT in one of its
// expectations or warnings (--shows), character for character. Exit 0 when
// all held.
import { execSync } from "node:child_process";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [index, ...rest] = process.argv.slice(2);
const all = (name) => rest.flatMap((arg, i) => (arg === name ? [rest[i + 1]] : []));
const wanted = { met: all("--met"), unmet: all("--unmet"), unread: all("--unread") };
const uncovered = all("--uncovered");
const pairs = (name) => rest.flatMap((arg, i) => (arg === name ? [[rest[i + 1], rest[i + 2]]] : []));
const lists = pairs("--lists"), shows = pairs("--shows");
const screenshot = rest.includes("--screenshot") ? rest[rest.indexOf("--screenshot") + 1] : null;
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

const executablePath = process.env.KX4_CHROMIUM || execSync("command -v chromium || command -v chromium-browser", { shell: "/bin/sh" }).toString().trim();
const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  await page.goto(pathToFileURL(index).href, { waitUntil: "load" });
  const rows = await page.$$eval("#scenarios tr[data-scenario]", (trs) => trs.map((tr) => ({
    name: tr.dataset.scenario,
    verdict: tr.className,
    colour: getComputedStyle(tr.querySelector("td.verdict")).backgroundColor,
    link: tr.querySelector("a") ? tr.querySelector("a").href : null,
    shown: tr.children[1].textContent,
    found: tr.children[tr.children.length - 1].textContent,
  })));
  const colours = { met: "rgb(42, 125, 46)", unmet: "rgb(179, 38, 30)", unread: "rgb(102, 102, 102)" };
  const expected = Object.entries(wanted).flatMap(([verdict, names]) => names.map((name) => ({ name, verdict })));
  check(rows.length === expected.length, `${rows.length} rows, not ${expected.length}`);
  for (const { name, verdict } of expected) {
    const row = rows.find((r) => r.name === name);
    if (!row) { failures.push(`no row for ${name}`); continue; }
    check(row.verdict === verdict, `${name} is ${row.verdict}, not ${verdict}`);
    check(row.colour === colours[verdict], `${name}'s verdict is drawn in ${row.colour}, not ${colours[verdict]}`);
    check((row.link !== null) === (verdict !== "unread"), `${name}: ${row.link ? "a link" : "no link"} to its report`);
    check(row.shown.endsWith("/" + name) || row.shown === name, `${name}'s row shows ${JSON.stringify(row.shown)}`);
  }
  for (const [name, text] of lists) {
    const row = rows.find((r) => r.name === name);
    check(row && row.found.includes(text), `${name}'s row does not list ${JSON.stringify(text)}: ${JSON.stringify(row && row.found)}`);
  }
  // Each link as a builder follows it: the run's page opens and draws.
  for (const row of rows.filter((r) => r.link)) {
    const report = await browser.newPage();
    report.on("pageerror", (error) => errors.push(`${row.name}'s report: ${error}`));
    await report.goto(row.link, { waitUntil: "load" });
    const drawn = await report.waitForFunction(() => document.body.dataset.drawn !== undefined, null, { timeout: 20000 })
      .then(() => true, () => false);
    check(drawn, `${row.name}'s report.html did not draw`);
    const texts = await report.$$eval("#expectations li, #warnings li", (lis) => lis.map((li) => li.textContent));
    for (const [name, text] of shows.filter(([name]) => name === row.name)) {
      check(texts.some((t) => t.includes(text)), `${name}'s report does not show ${JSON.stringify(text)}: ${JSON.stringify(texts)}`);
    }
    await report.close();
  }
  const listed = await page.$$eval("#uncovered li", (lis) => lis.map((li) => li.textContent));
  check(listed.length === uncovered.length, `${listed.length} sounds listed as not covered, not ${uncovered.length}: ${listed.join("; ")}`);
  for (const key of uncovered) {
    check(listed.some((text) => text.includes(`: ${key} (`)), `${key} is not listed as not covered`);
    const marked = await page.locator(`#coverage tr.uncovered[data-sound="${key}"]`).count();
    check(marked > 0, `${key} is not marked in the coverage table`);
  }
  check(errors.length === 0, "errors on the page: " + errors.join("; "));
  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
} finally {
  await browser.close();
}
for (const failure of failures) console.log("FAILED: " + failure);
if (failures.length === 0) console.log("the suite's index shows every scenario with its verdict, its report linked");
process.exit(failures.length === 0 ? 0 : 1);
