// The live panel page in headless Chromium, against a running dashboard:
//   node panel-page.mjs URL PANEL_PNG_URL CONTROL_DIR [SCREENSHOT]
// The page's picture must equal the emulated panel's picture (PANEL_PNG_URL,
// served beside it); it must change when the station's values change (the
// caller does that when CONTROL_DIR/change appears) and show its stale mark
// once the program stops (likewise CONTROL_DIR/stop). Prints one line per
// check and exits non-zero on the first failure.
import {chromium} from 'playwright-core';
import {existsSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [url, panelUrl, control, screenshot] = process.argv.slice(2);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function until(what, seconds, check) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    last = await check();
    if (last === true) return;
    await sleep(200);
  }
  throw new Error(`${what}: not within ${seconds} s (${JSON.stringify(last)})`);
}

// In the page: the shown picture and the emulator's, pixel by pixel.
async function compare(page) {
  return page.evaluate(async (panelUrl) => {
    const shown = document.getElementById('panel');
    if (!shown.dataset.stamp || !shown.complete) return 'no picture shown';
    const reference = new Image();
    reference.src = panelUrl + '?t=' + Date.now();
    await reference.decode();
    const pixels = (img) => {
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(img, 0, 0);
      return context.getImageData(0, 0, canvas.width, canvas.height).data;
    };
    if (shown.naturalWidth !== reference.naturalWidth ||
        shown.naturalHeight !== reference.naturalHeight) {
      return `sizes ${shown.naturalWidth}x${shown.naturalHeight} and ` +
             `${reference.naturalWidth}x${reference.naturalHeight}`;
    }
    const a = pixels(shown), b = pixels(reference);
    let lit = 0;
    for (let i = 0; i < a.length; i += 4) {
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
        const p = i / 4;
        return `pixel (${p % reference.naturalWidth}, ` +
               `${Math.floor(p / reference.naturalWidth)}) differs`;
      }
      if (a[i] || a[i + 1] || a[i + 2]) ++lit;
    }
    return lit > 100 ? true : `only ${lit} lit pixels`;
  }, panelUrl);
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox'],
});
try {
  const page = await browser.newPage({viewport: {width: 1100, height: 700}});
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => {
    if (!new URL(request.url()).hostname.startsWith('127.')) {
      errors.push('request outside the station: ' + request.url());
    }
  });
  await page.goto(url);
  await until('the page shows the panel\'s picture', 20, () => compare(page));
  const stale = () => page.evaluate(() => document.body.classList.contains('stale'));
  if (await stale()) throw new Error('stale mark while the program runs');
  const pixelated = await page.evaluate(
      () => getComputedStyle(document.getElementById('panel')).imageRendering);
  if (pixelated !== 'pixelated' && pixelated !== 'crisp-edges') {
    throw new Error('the picture is scaled with ' + pixelated);
  }
  console.log('page shows the panel picture');
  if (screenshot) {
    await page.screenshot({path: screenshot});
    console.log('screenshot ' + screenshot);
  }

  const before = await page.evaluate(() => document.getElementById('panel').dataset.stamp);
  writeFileSync(join(control, 'change'), '');
  await until('a new picture after the values changed', 30, async () => {
    const stamp = await page.evaluate(() => document.getElementById('panel').dataset.stamp);
    return stamp !== before && (await compare(page)) === true ? true : stamp;
  });
  console.log('page follows the panel when the values change');

  writeFileSync(join(control, 'stop'), '');
  await until('the stale mark after the program stopped', 15, stale);
  const status = await page.textContent('#status');
  console.log('page marks the picture stale: ' + status);
  if (errors.length) throw new Error(errors.join('; '));
} finally {
  await browser.close();
}
