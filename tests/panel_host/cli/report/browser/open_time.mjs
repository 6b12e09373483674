// How long a report page takes to open in the machine's Chromium, headless:
//   node open_time.mjs REPORT [ROUNDS]
// Each round opens the page in a new tab and takes the time from the start of
// its loading until it has drawn its chart (the page's own mark) and until
// its spectrogram has been decoded and shown; prints the slowest round of each.
import { execSync } from "node:child_process";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [report, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 3);
const executablePath = process.env.KX4_CHROMIUM || execSync("command -v chromium || command -v chromium-browser", { shell: "/bin/sh" }).toString().trim();
const browser = await chromium.launch({ executablePath, headless: true,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"] });
let drawn = 0, shown = 0;
try {
  for (let round = 0; round < rounds; ++round) {
    const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
    await page.goto(pathToFileURL(report).href, { waitUntil: "load" });
    await page.waitForFunction(() => document.body.dataset.drawn !== undefined);
    const times = await page.evaluate(async () => {
      const image = document.querySelector("#chart image");
      if (image) {
        const probe = new Image();
        probe.src = image.getAttribute("href");
        await probe.decode();
      }
      return { drawn: Number(document.body.dataset.drawn), shown: performance.now() };
    });
    drawn = Math.max(drawn, times.drawn);
    shown = Math.max(shown, times.shown);
    await page.close();
  }
} finally {
  await browser.close();
}
console.log(JSON.stringify({ drawnMs: Math.round(drawn), shownMs: Math.round(shown) }));
