'use strict';
// The command-line meter's HTML report in headless chromium: a batch of three
// files, one failing its target, opened from disk. It must show without
// fetching anything or running script, and no axis label may sit on a plot
// or be cut off at its edge. Leaves a screenshot in ZARNELL_WEB_ARTEFACTS.
// Run: ZARNELL_METER=<build>/tools/zarnell-meter node --test report.test.js

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { openBrowser } = require('./lib/browser');
const { writeWav } = require('./lib/wav');

const METER = process.env.ZARNELL_METER;
const ARTEFACTS = process.env.ZARNELL_WEB_ARTEFACTS || path.join(os.tmpdir(), 'zarnell-web-artefacts');

/** Music-ish material: three partials whose level moves slowly, at about `db` dBFS. */
function programme(db, seed) {
  const gain = Math.pow(10, db / 20);
  return (c, i) => {
    const t = i / 48000;
    const swell = 0.6 + 0.4 * Math.sin(2 * Math.PI * t / (7 + seed));
    return gain * swell * (0.7 * Math.sin(2 * Math.PI * (220 + 30 * seed) * t + c)
      + 0.5 * Math.sin(2 * Math.PI * 660 * t) + 0.3 * Math.sin(2 * Math.PI * (1500 + 100 * c) * t));
  };
}

test('a batch report shows in a browser with every label clear of the plots',
  { skip: METER ? false : 'ZARNELL_METER is not set' }, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zarnell-report-'));
    const files = [
      ['dialogue.wav', 30, programme(-18, 1)],
      ['music bed.wav', 75, programme(-19, 2)],
      ['too loud promo.wav', 20, programme(-9, 3)],
    ].map(([name, seconds, sample]) => {
      const file = path.join(dir, name);
      writeWav(file, { seconds, sample });
      return file;
    });
    const report = path.join(dir, 'batch.html');

    let status = 0;
    try {
      execFileSync(METER, ['--no-progress', '--target', '-23', '--tolerance', '2', '--report', report, ...files],
        { env: Object.assign({}, process.env, { HOME: dir }), stdio: 'pipe' });
    } catch (e) {
      status = e.status;
    }
    assert.equal(status, 1, 'one file fails its target');

    const browser = await openBrowser({ viewport: { width: 1100, height: 900 } });
    try {
      const { page, errors } = browser;
      const requests = [];
      page.on('request', (r) => requests.push(r.url()));
      await page.goto(pathToFileURL(report).href);

      assert.deepEqual(requests, [pathToFileURL(report).href], 'nothing is fetched but the report');
      assert.deepEqual(errors, []);
      assert.equal(await page.locator('script').count(), 0);

      const results = await page.locator('#summary tbody tr td:last-child').allTextContents();
      assert.deepEqual(results, ['PASS', 'PASS', 'FAIL']);
      assert.equal(await page.locator('svg.plot').count(), 3);

      // Every axis label inside its plot's picture and outside the plotted area.
      const layout = await page.evaluate(() => [...document.querySelectorAll('svg.plot')].map((svg) => {
        const box = (e) => { const r = e.getBoundingClientRect(); return { l: r.left, r: r.right, t: r.top, b: r.bottom }; };
        return {
          svg: box(svg),
          area: box(svg.querySelector('rect.area')),
          labels: [...svg.querySelectorAll('text')].map((t) => Object.assign(box(t), { text: t.textContent })),
        };
      }));
      for (const plot of layout) {
        assert.ok(plot.labels.length >= 8, 'labels on both axes');
        for (const label of plot.labels) {
          const overlaps = label.l < plot.area.r && label.r > plot.area.l && label.t < plot.area.b && label.b > plot.area.t;
          assert.ok(!overlaps, `label "${label.text}" overlaps the plot area`);
          const inside = label.l >= plot.svg.l - 0.5 && label.r <= plot.svg.r + 0.5 && label.t >= plot.svg.t - 0.5 && label.b <= plot.svg.b + 0.5;
          assert.ok(inside, `label "${label.text}" is cut off at the picture's edge`);
          assert.ok(label.r - label.l > 4 && label.b - label.t > 6, `label "${label.text}" is drawn at a readable size`);
        }
      }

      fs.mkdirSync(ARTEFACTS, { recursive: true });
      const shot = path.join(ARTEFACTS, 'report-batch.png');
      await page.screenshot({ path: shot, fullPage: true });
      const png = fs.readFileSync(shot);
      const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
      assert.equal(width, 1100);
      assert.ok(height > 1200 && height < 4000, `a page of three plots, not ${height} px`);
      assert.ok(png.length > 40000 && png.length < 4000000, `a picture with content, ${png.length} bytes`);
    } finally {
      await browser.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
