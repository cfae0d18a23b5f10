'use strict';
// Browser tests of the meter page against a scripted double of the server's
// routes, where a test needs exact control of timing and failures.
// Run: node --test page.test.js   (Debian chromium at /usr/bin/chromium)

const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startDouble, history } = require('./lib/double');
const { openBrowser, textOf, waitText } = require('./lib/browser');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Waits up to `timeout` ms for `cond()` to hold, then fails with `what`. */
async function until(cond, what, timeout = 2000) {
  const end = Date.now() + timeout;
  while (!cond()) {
    if (Date.now() > end) assert.fail('timed out: ' + what);
    await sleep(20);
  }
}

/** A double and a browser on it, closed together. */
async function session(doubleInit, browserOptions, initScript) {
  const double = await startDouble(doubleInit);
  const browser = await openBrowser(browserOptions);
  if (initScript) await browser.page.addInitScript(initScript);
  return {
    double,
    browser,
    page: browser.page,
    async close() { await browser.close(); await double.close(); },
  };
}

describe('connection', () => {
  test('the stream brings LIVE and the numbers', async () => {
    const s = await session();
    try {
      await s.page.goto(s.double.url + '/');
      await waitText(s.page, 'pill', 'LIVE');
      await waitText(s.page, 'vInt', '-17.8');
      assert.equal(await s.page.evaluate(() => document.getElementById('pill').className), '');
      assert.equal(s.double.requests('/data').length, 0, 'no polling while the stream runs');
      assert.deepEqual(s.browser.errors, []);
    } finally { await s.close(); }
  });

  test('three stream failures start polling with back-off; the first stream message stops it', async () => {
    // Attempts 1-3 fail, the 4th works.
    const s = await session({ stream: (n) => (n <= 3 ? 'fail' : 'ok') });
    try {
      await s.page.goto(s.double.url + '/');
      await waitText(s.page, 'pill', 'POLL', 4000);
      assert.equal(await s.page.evaluate(() => document.getElementById('pill').className), 'warn');
      const streamsAtPoll = s.double.requests('/stream').length;
      assert.equal(streamsAtPoll, 3, 'polling starts with the third failure');
      await waitText(s.page, 'pill', 'LIVE', 4000);

      const attempts = s.double.requests('/stream').map((e) => e.t);
      assert.equal(attempts.length, 4);
      // Back-off 400 ms per failure: gaps of about 400, 800 and 1200 ms.
      [400, 800, 1200].forEach((want, i) => {
        const gap = attempts[i + 1] - attempts[i];
        assert.ok(gap >= want - 60 && gap < want + 700, `retry ${i + 1} after ${gap} ms, want ~${want}`);
      });

      const polls = s.double.requests('/data');
      assert.ok(polls.length >= 5, `polled ${polls.length} times while the stream was down`);
      assert.ok(polls[0].t >= attempts[2], 'no polling before the third failure');
      // Polling runs every 100 ms: about 12 polls over the 1.2 s back-off.
      const span = polls[polls.length - 1].t - polls[0].t;
      assert.ok(span / (polls.length - 1) > 60 && span / (polls.length - 1) < 200, 'poll period near 100 ms');

      const liveAt = Date.now();
      await sleep(600);
      const after = s.double.requests('/data').filter((e) => e.t > liveAt + 50);
      assert.equal(after.length, 0, 'polling stopped once the stream delivered');
    } finally { await s.close(); }
  });

  test('OFFLINE while every request fails', async () => {
    const s = await session({ stream: 'fail', data: 'fail' });
    try {
      await s.page.goto(s.double.url + '/');
      await waitText(s.page, 'pill', 'RETRYING', 2000);
      await waitText(s.page, 'pill', 'OFFLINE', 4000);
      assert.equal(await s.page.evaluate(() => document.getElementById('pill').className), 'bad');
      // It stays OFFLINE (the 2 s watchdog does not paint over it).
      await sleep(2600);
      assert.match(await textOf(s.page, 'pill'), /^(OFFLINE|RETRYING)$/);
    } finally { await s.close(); }
  });

  test('STALE when data stops for two seconds, LIVE again when it resumes', async () => {
    const s = await session();
    try {
      await s.page.goto(s.double.url + '/');
      await waitText(s.page, 'pill', 'LIVE');
      s.double.state.paused = true;
      const stoppedAt = Date.now();
      await waitText(s.page, 'pill', 'STALE', 5000);
      const after = Date.now() - stoppedAt;
      // Watchdog every 700 ms, threshold 2000 ms.
      assert.ok(after >= 1900 && after < 3600, `STALE after ${after} ms`);
      assert.equal(await s.page.evaluate(() => document.getElementById('pill').className), 'warn');
      s.double.state.paused = false;
      await waitText(s.page, 'pill', 'LIVE', 2000);
    } finally { await s.close(); }
  });

  test('a browser without EventSource polls /data from the start', async () => {
    const s = await session({}, {}, () => { delete window.EventSource; });
    try {
      await s.page.goto(s.double.url + '/');
      await waitText(s.page, 'pill', 'POLL', 2000);
      await waitText(s.page, 'vMom', '-15.4');
      await sleep(500);
      assert.equal(s.double.requests('/stream').length, 0);
      const polls = s.double.requests('/data');
      assert.ok(polls.length >= 4, `${polls.length} polls`);
      assert.ok(polls[0].t - s.double.requests('/').find(() => true).t < 1500, 'polling began at start-up');
    } finally { await s.close(); }
  });
});

describe('values', () => {
  let s;
  before(async () => {
    // The stream opens but sends nothing, so only the test's snapshots count.
    s = await session({ stream: 'hold' });
    await s.page.goto(s.double.url + '/');
  });
  after(async () => { await s.close(); });

  test('fmt, mmss and parseMMSS', async () => {
    const r = await s.page.evaluate(() => ({
      fmt: [fmt(-14.25, 1, -99), fmt(-99, 1, -99), fmt(-98.96, 1, -99), fmt(NaN, 1, -99),
        fmt(undefined, 1, -99), fmt('3', 1, -99), fmt(Infinity, 1, -99), fmt(0, 2, -99)],
      mmss: [mmss(30), mmss(120), mmss(1800), mmss(3665), mmss(89.6)],
      parse: [parseMMSS('90'), parseMMSS('1:30'), parseMMSS(' 2:05 '), parseMMSS('0:3'), parseMMSS('1:75'),
        parseMMSS('1:5x'), parseMMSS(''), parseMMSS('-5'), parseMMSS('1.5')],
    }));
    assert.deepEqual(r.fmt, ['-14.3', '---', '-99.0', '---', '---', '---', '---', '0.00']);
    assert.deepEqual(r.mmss, ['0:30', '2:00', '30:00', '61:05', '1:30']);
    assert.deepEqual(r.parse.slice(0, 4), [90, 90, 125, 3]);
    r.parse.slice(4).forEach((v) => assert.ok(Number.isNaN(v), 'not a number'));
  });

  test('the history field: 90, 1:30, 0:03 -> 5, 45:00 -> 1800, 1:75 restores', async () => {
    const p = s.page;
    const enter = async (text) => {
      await p.click('#histIn');
      await p.fill('#histIn', text);
      await p.press('#histIn', 'Enter');
      return p.evaluate(() => ({
        secs: histSecs, field: document.getElementById('histIn').value,
        on: Array.from(document.querySelectorAll('#histBar button.on')).map((b) => b.textContent),
        stored: localStorage.getItem('zrlHistSecs'),
        focused: document.activeElement === document.getElementById('histIn'),
      }));
    };
    let r = await enter('90');
    assert.deepEqual(r, { secs: 90, field: '1:30', on: [], stored: '90', focused: false });
    await until(() => s.double.requests('/hist?secs=90').length >= 1, 'asked for the new window');
    r = await enter('1:30');
    assert.equal(r.secs, 90);
    r = await enter('0:03');
    assert.deepEqual([r.secs, r.field], [5, '0:05']);
    r = await enter('45:00');
    assert.deepEqual([r.secs, r.field, r.on], [1800, '30:00', ['30:00']]);
    r = await enter('1:75');
    assert.deepEqual([r.secs, r.field, r.stored], [1800, '30:00', '1800']);
    r = await enter('2:00');
    assert.deepEqual([r.secs, r.on], [120, ['2:00']]);
  });

  test('thresholds: lra, lamps, peak and true peak', async () => {
    const r = await s.page.evaluate(() => {
      const show = (snap) => {
        apply(Object.assign({ peakL: -100, peakR: -100, lra: 0, truePeakMax: -100 }, snap));
        paintText();
        const $$ = (id) => document.getElementById(id);
        return {
          lra: $$('vLra').textContent, lampL: $$('lampL').className, lampR: $$('lampR').className,
          pk: $$('vPk').textContent, pkCls: $$('vPk').className,
          tp: $$('vTp').textContent, tpCls: $$('vTp').className, cuTpCls: $$('cuTp').className,
          pkL: $$('pkL').textContent, cuPkL: $$('cuPkL').textContent,
        };
      };
      return [
        show({ lra: 0.05, peakL: -0.3, peakR: -40, truePeakMax: -1.0 }),
        show({ lra: 0.06, peakL: -0.29, peakR: -39.9, truePeakMax: -0.9 }),
        show({}),
        show({ lra: 'x', peakL: null }),
      ];
    });
    assert.deepEqual(r[0], { lra: '---', lampL: 'lamp sig', lampR: 'lamp', pk: '-0.3', pkCls: 'val',
      tp: '-1.0', tpCls: 'val', cuTpCls: 'val', pkL: 'PK -0.3', cuPkL: '-0.3' });
    assert.deepEqual(r[1], { lra: '0.1', lampL: 'lamp hot', lampR: 'lamp sig', pk: '-0.3', pkCls: 'val hot',
      tp: '-0.9', tpCls: 'val hot', cuTpCls: 'val hot', pkL: 'PK -0.3', cuPkL: '-0.3' });
    assert.deepEqual(r[2], { lra: '---', lampL: 'lamp', lampR: 'lamp', pk: '---', pkCls: 'val',
      tp: '---', tpCls: 'val', cuTpCls: 'val', pkL: 'PK ---', cuPkL: '---' });
    assert.equal(r[3].lra, '---');
    assert.equal(r[3].pkL, 'PK ---');
  });
});

describe('controls', () => {
  test('a dragged slider sends /set at most every 90 ms and its final value on release', async () => {
    const s = await session();
    try {
      const p = s.page;
      await p.goto(s.double.url + '/');
      await waitText(p, 'pill', 'LIVE');
      await p.click('#ctlToggle');
      assert.equal(await textOf(p, 'ctlToggle'), 'CONTROLS -');
      await p.waitForTimeout(100);
      const box = await p.locator('#refSl').boundingBox();
      const xAt = (v) => box.x + box.width * (v + 24) / 24;
      const y = box.y + box.height / 2;
      await p.mouse.move(xAt(-10), y);
      await p.mouse.down();
      const startedAt = Date.now();
      for (let i = 1; i <= 40; i++) {        // ~0.6 s of dragging towards -20
        await p.mouse.move(xAt(-10 - i / 4), y);
        await p.waitForTimeout(15);
      }
      const midText = await textOf(p, 'refNum');
      await p.mouse.up();
      const value = await p.evaluate(() => document.getElementById('refSl').value);
      await sleep(300);

      const sets = s.double.requests('/set?');
      sets.forEach((e) => assert.match(e.path, /^\/set\?p=ref&v=-?\d+(\.5)?$/));
      const during = sets.filter((e) => e.t >= startedAt);
      const dragMs = Date.now() - startedAt;
      assert.ok(during.length >= 3, `${during.length} requests while dragging`);
      assert.ok(during.length <= dragMs / 90 + 3, `${during.length} requests in ${dragMs} ms`);
      for (let i = 1; i < during.length - 2; i++) {
        const gap = during[i].t - during[i - 1].t;
        assert.ok(gap >= 60, `two requests ${gap} ms apart while dragging`);
      }
      assert.equal(sets[sets.length - 1].path, '/set?p=ref&v=' + value, 'final value sent on release');
      assert.ok(+value < -15, `slider moved to ${value}`);
      assert.notEqual(midText, '-10.0', 'the number follows the slider while dragging');
      await waitText(p, 'refNum', (+value).toFixed(1));
      assert.equal(s.double.state.snap.ref, +value);
    } finally { await s.close(); }
  });

  test('reset calls /reset and the integrated value shows ---', async () => {
    const s = await session();
    try {
      const p = s.page;
      await p.goto(s.double.url + '/');
      await waitText(p, 'vInt', '-17.8');
      await p.click('#ctlToggle');
      await p.click('#resetBtn');
      await waitText(p, 'vInt', '---', 2000);
      assert.equal(s.double.requests('/reset').length, 1);
      assert.equal(await textOf(p, 'vLra'), '---');
      assert.equal(await textOf(p, 'vTp'), '---');
      assert.equal(await p.evaluate(() => document.getElementById('zoom').hidden), true, 'buttons do not zoom');
    } finally { await s.close(); }
  });
});

describe('navigation', () => {
  test('the mode persists; a stored "both" or unknown mode opens as "all"', async () => {
    const s = await session();
    try {
      const p = s.page;
      const mode = () => p.evaluate(() => ({
        mode: document.body.getAttribute('data-mode'),
        on: Array.from(document.querySelectorAll('#seg button.on')).map((b) => b.textContent),
        stored: localStorage.getItem('zrlMode'),
        vu: getComputedStyle(document.getElementById('vuPane')).display,
        lu: getComputedStyle(document.getElementById('luPane')).display,
      }));
      await p.goto(s.double.url + '/');
      assert.deepEqual(await mode(), { mode: 'all', on: ['ALL'], stored: 'all', vu: 'flex', lu: 'grid' });
      await p.click('#seg button[data-m=lufs]');
      assert.deepEqual(await mode(), { mode: 'lufs', on: ['LUFS'], stored: 'lufs', vu: 'none', lu: 'grid' });
      await p.reload();
      assert.deepEqual(await mode(), { mode: 'lufs', on: ['LUFS'], stored: 'lufs', vu: 'none', lu: 'grid' });
      await p.click('#seg button[data-m=analog]');
      assert.equal((await mode()).lu, 'none');
      for (const stored of ['both', 'xyz']) {
        await p.evaluate((v) => localStorage.setItem('zrlMode', v), stored);
        await p.reload();
        assert.deepEqual(await mode(), { mode: 'all', on: ['ALL'], stored: 'all', vu: 'flex', lu: 'grid' });
      }
      // The history window persists too, and is not written back at start.
      await p.evaluate(() => localStorage.setItem('zrlHistSecs', '600'));
      await p.reload();
      assert.equal(await p.evaluate(() => histSecs), 600);
      assert.equal(await p.evaluate(() => document.getElementById('histIn').value), '10:00');
    } finally { await s.close(); }
  });

  test('/m/history opens the graph zoomed; chips work while zoomed; a tap elsewhere closes', async () => {
    const s = await session();
    try {
      const p = s.page;
      const zoom = () => p.evaluate(() => ({
        open: !document.getElementById('zoom').hidden,
        title: document.getElementById('zoomTtl').textContent,
        inZoom: Array.from(document.getElementById('zoomBody').children).map((e) => e.id),
        hash: location.hash,
      }));
      await p.goto(s.double.url + '/m/history');
      await waitText(p, 'pill', 'LIVE');
      assert.deepEqual(await zoom(), { open: true, title: 'LOUDNESS HISTORY', inZoom: ['graphWrap'], hash: '#history' });
      const graphBox = await p.locator('#graph').boundingBox();
      assert.ok(graphBox.height > 500, 'the graph fills the screen');

      await p.click('#histBar button[data-s="600"]');
      assert.equal(await p.evaluate(() => histSecs), 600);
      assert.equal((await zoom()).open, true, 'a chip tap keeps the zoom');
      await until(() => s.double.requests('/hist?secs=600').length >= 1, 'history of the new window requested');

      // Path outranks hash: a reload reopens it even with the hash cleared.
      await p.evaluate(() => history.replaceState(null, '', location.pathname));
      await p.reload();
      await p.waitForTimeout(200);   // past the second deep-link pass at 150 ms
      assert.deepEqual(await zoom(), { open: true, title: 'LOUDNESS HISTORY', inZoom: ['graphWrap'], hash: '#history' });

      await p.click('#zoomTtl');
      assert.deepEqual(await zoom(), { open: false, title: 'LOUDNESS HISTORY', inZoom: [], hash: '' });
      assert.equal(await p.evaluate(() => document.getElementById('graphWrap').parentNode.id), 'luPane');
      assert.equal(await p.evaluate(() => document.getElementById('graphWrap').nextElementSibling.id), 'ctlCard');
    } finally { await s.close(); }
  });

  test('taps, hashes, /m/all and unknown names', async () => {
    const s = await session();
    try {
      const p = s.page;
      const zoomed = () => p.evaluate(() => (document.getElementById('zoom').hidden ? '' : document.getElementById('zoomTtl').textContent));
      await p.goto(s.double.url + '/m/all');
      assert.equal(await zoomed(), '');
      await p.goto(s.double.url + '/m/nothing');
      assert.equal(await zoomed(), '');
      await p.goto(s.double.url + '/#peak');
      assert.equal(await zoomed(), 'PEAK / TRUE PEAK');
      await waitText(p, 'cuTp', '-5.9');
      await p.click('#zoomX');
      assert.equal(await zoomed(), '');
      await p.click('#faceR');                      // innermost data-zoom wins
      assert.equal(await zoomed(), 'VU RIGHT');
      assert.equal(await p.evaluate(() => location.hash), '#vur');
      await p.evaluate(() => { location.hash = 'lufs'; });
      await p.waitForFunction(() => document.getElementById('zoomTtl').textContent === 'LOUDNESS');
      await p.click('#zoomAll');
      assert.equal(await zoomed(), '');
      assert.equal(await p.evaluate(() => document.getElementById('cellR').parentNode.id), 'vuRow');
      assert.equal(await p.evaluate(() => document.getElementById('luNums').nextElementSibling.id), 'graphWrap');
    } finally { await s.close(); }
  });
});

describe('drawing', () => {
  let s;
  before(async () => {
    s = await session({ stream: 'hold' });
    await s.page.goto(s.double.url + '/');
  });
  after(async () => { await s.close(); });

  test('vuNorm and niceStep', async () => {
    const r = await s.page.evaluate(() => ({
      norm: [vuNorm(-20), vuNorm(3), vuNorm(0), vuNorm(-30), vuNorm(10), vuNorm(NaN), vuNorm(undefined)],
      steps: [5, 30, 60, 120, 300, 600, 1800].map(niceStep),
    }));
    assert.equal(r.norm[0], 0);
    assert.equal(r.norm[1], 1);
    assert.ok(Math.abs(r.norm[2] - 0.686) < 0.001, `vuNorm(0) = ${r.norm[2]}`);
    assert.deepEqual(r.norm.slice(3), [0, 1, 0, 0]);
    assert.deepEqual(r.steps, [5, 10, 15, 30, 60, 120, 600]);
  });

  test('a 7-pixel canvas stays blank, an 8-pixel one is painted', async () => {
    const r = await s.page.evaluate(() => {
      const painted = (w, h) => {
        const c = document.createElement('canvas');
        c.width = w; c.height = h;
        drawFace(c, 0, 'L');
        const px = c.getContext('2d').getImageData(0, 0, w, h).data;
        let n = 0;
        for (let i = 3; i < px.length; i += 4) if (px[i]) n++;
        return n;
      };
      return [painted(200, 7), painted(7, 200), painted(200, 8)];
    });
    assert.deepEqual(r.slice(0, 2), [0, 0]);
    assert.equal(r[2], 200 * 8);
  });

  test('a needle at 0 VU crosses the expected pixel column', async () => {
    const r = await s.page.evaluate(() => {
      const W = 400, H = 240, c = document.createElement('canvas');
      c.width = W; c.height = H;
      drawFace(c, 0, 'L');
      // The same geometry as the face: R fits width and height, pivot near the bottom.
      const R = Math.min(0.47 * W / Math.sin(SWEEP), 0.86 * H), fh = R / 0.86;
      const cx = W / 2, cy = (H - fh) / 2 + 0.93 * fh;
      const t = (2 * 0.68618 - 1) * SWEEP;
      const y = Math.round(cy - 0.7 * R * Math.cos(t));
      const want = cx + (cy - y) * Math.tan(t);
      const row = c.getContext('2d').getImageData(0, y, W, 1).data;
      let sum = 0, n = 0;
      for (let x = 0; x < W; x++) {
        const i = x * 4;
        if (row[i] > 200 && row[i + 1] > 200 && row[i + 2] > 200) { sum += x + 0.5; n++; }
      }
      return { want, got: n ? sum / n : -1, n };
    });
    assert.ok(r.n >= 1 && r.n <= 6, `${r.n} needle pixels on the row`);
    assert.ok(Math.abs(r.got - r.want) < 1.5, `needle at x=${r.got}, expected ${r.want}`);
  });

  test('history points of -100 leave gaps, not drops', async () => {
    const r = await s.page.evaluate((hist) => {
      histSecs = 40;
      histData = hist;
      drawGraph();
      const c = document.getElementById('graph'), d = c._dpr || 1, W = c.width, H = c.height;
      const left = 30 * d, gw = W - left - 5 * d, top = 5 * d, gh = H - top - 17 * d;
      // The page shows its canvases from finished bitmaps: read them back
      // through a canvas of our own.
      const g = document.createElement('canvas').getContext('2d');
      g.canvas.width = W; g.canvas.height = H;
      g.drawImage(c, 0, 0);
      // Green (momentary) pixels in the column band of point k, inside the plot
      // and below the legend line.
      const greenIn = (k0, k1) => {
        const x0 = Math.ceil(left + gw * (k0 / 40)), x1 = Math.floor(left + gw * (k1 / 40));
        const y0 = Math.ceil(top + 16 * d), px = g.getImageData(x0, y0, x1 - x0, Math.floor(top + gh) - y0).data;
        let n = 0;
        for (let i = 0; i < px.length; i += 4) if (px[i + 1] > 180 && px[i] < 90 && px[i + 2] < 120) n++;
        return n;
      };
      return {
        firstGap: greenIn(1, 9), firstRun: greenIn(11, 19), midGap: greenIn(21.5, 28.5), lastRun: greenIn(31, 39),
        bottom: (() => {
          const y = Math.floor(top + gh - 2 * d), px = g.getImageData(left, y, gw, 2).data;
          let n = 0;
          for (let i = 0; i < px.length; i += 4) if (px[i + 1] > 180 && px[i] < 90) n++;
          return n;
        })(),
      };
    }, history(41, 1, (k) => ((k < 10 || (k > 20 && k < 30)) ? -100 : -20)));
    assert.equal(r.firstGap, 0, 'nothing drawn before the first reading');
    assert.equal(r.midGap, 0, 'a run of -100 is a gap');
    assert.ok(r.firstRun > 10 && r.lastRun > 10, 'the real points are drawn');
    assert.equal(r.bottom, 0, 'no drop to the bottom');
  });

  test('the VU pair: side by side in "all", stacked in portrait "analog"', async () => {
    const dir = () => s.page.evaluate(() => getComputedStyle(document.getElementById('vuRow')).flexDirection);
    assert.equal(await dir(), 'row');
    await s.page.click('#seg button[data-m=analog]');
    assert.equal(await dir(), 'column');
    const sizes = await s.page.evaluate(() => ['faceL', 'graph'].map((id) => {
      const c = document.getElementById(id), b = c.getBoundingClientRect();
      return [c.width, Math.round(b.width * Math.min(3, devicePixelRatio)), c._dpr];
    }));
    assert.equal(sizes[0][0], sizes[0][1], 'canvas sized in device pixels');
    await s.page.click('#seg button[data-m=all]');
    assert.equal(await dir(), 'row');
    // Zoomed on a portrait phone the pair stacks, also in "all", and is
    // side by side again when put back.
    await s.page.click('#vuRow', { position: { x: 188, y: 5 } });
    assert.equal(await s.page.evaluate(() => document.getElementById('zoomTtl').textContent), 'VU METERS');
    assert.equal(await dir(), 'column');
    await s.page.click('#zoomX');
    assert.equal(await dir(), 'row');
  });
});

describe('drawing only what changed', () => {
  const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const CANVASES = ['faceL', 'faceR', 'needleL', 'needleR', 'graph'];

  // Counts what the page does to its own canvases, frames and text, from
  // before its script runs: a call drawing on one of them, or a finished
  // picture handed to one of them, counts as drawing it.
  function countDrawing() {
    window.drawCalls = { faceL: 0, faceR: 0, needleL: 0, needleR: 0, graph: 0 };
    window.frames = 0;
    const count = (c) => { if (c && c.id in window.drawCalls) window.drawCalls[c.id] += 1; };
    const P = CanvasRenderingContext2D.prototype;
    for (const name of ['drawImage', 'fillRect', 'stroke', 'fill', 'fillText', 'putImageData']) {
      const f = P[name];
      P[name] = function () { count(this.canvas); return f.apply(this, arguments); };
    }
    if (window.ImageBitmapRenderingContext) {
      const B = ImageBitmapRenderingContext.prototype, f = B.transferFromImageBitmap;
      B.transferFromImageBitmap = function () { count(this.canvas); return f.apply(this, arguments); };
    }
    // The pixels a canvas of the page shows, however it got them.
    window.pixelsOf = (c) => {
      const g = document.createElement('canvas').getContext('2d');
      g.canvas.width = c.width; g.canvas.height = c.height;
      g.drawImage(c, 0, 0);
      return g.getImageData(0, 0, c.width, c.height);
    };
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => { window.frames += 1; return raf(cb); };
    // A needle's rotation is a turn; anything else written is a mutation.
    window.mutations = 0;
    window.turns = 0;
    document.addEventListener('DOMContentLoaded', () => new MutationObserver((m) => {
      for (const r of m) {
        if (r.target.classList && r.target.classList.contains('needle') && r.attributeName === 'style') window.turns += 1;
        else window.mutations += 1;
      }
    }).observe(document.getElementById('app'), { subtree: true, childList: true, characterData: true, attributes: true }));
  }

  /** Resolves once the needles rest and no history answer or text repaint is on its way. */
  const settled = (p) => p.waitForFunction(() => !animating && !histBusy && !textTimer, null, { timeout: 10000, polling: 20 });

  /** The canvases as the page keeps them against a forced full redraw of the
      same state: bytes that differ, and a hash of the kept picture. The kept
      pictures are put back, so the page goes on showing them. */
  const compare = (p) => p.evaluate(async (ids) => {
    const cvs = ids.map((id) => document.getElementById(id)).filter((c) => c.width > 0 && c.height > 0);
    const kept = cvs.map((c) => ({ image: pixelsOf(c), shown: c._shown }));
    redrawFull();
    const out = [];
    for (let k = 0; k < cvs.length; k++) {
      const c = cvs[k], full = pixelsOf(c).data, was = kept[k].image.data;
      let differ = 0, hash = 2166136261;
      for (let i = 0; i < full.length; i++) {
        if (was[i] !== full[i]) differ++;
        hash = Math.imul(hash ^ was[i], 16777619) >>> 0;
      }
      if (c._bitmap) c._bitmap.transferFromImageBitmap(await createImageBitmap(kept[k].image));
      else c.getContext('2d').putImageData(kept[k].image, 0, 0);
      c._shown = kept[k].shown;
      out.push({ id: c.id, size: c.width + 'x' + c.height, differ, hash });
    }
    return out;
  }, CANVASES);

  /** Each face as shown (the face canvas with the needle layer over it where
      its CSS puts it) against the face drawn in full with its needle at the
      page's reading: the difference as a share of what the needle itself
      changes on the face. The turned layer is resampled, so its edges differ
      by a few hundredths; a needle turned 0.02 rad too far, by two thirds. */
  const composed = (p) => p.evaluate(() => ['L', 'R'].map((side) => {
    const cv = document.getElementById('face' + side), nd = document.getElementById('needle' + side);
    const W = cv.width, H = cv.height;
    if (W < 8 || H < 8 || nd.hidden) return null;
    const out = document.createElement('canvas').getContext('2d');
    out.canvas.width = W; out.canvas.height = H;
    out.drawImage(cv, 0, 0);
    const box = cv.getBoundingClientRect(), st = getComputedStyle(nd);
    const [ox, oy] = st.transformOrigin.split(' ').map(parseFloat);
    out.setTransform(new DOMMatrix().scale(W / box.width, H / box.height)
      .translate(parseFloat(st.left) + ox, parseFloat(st.top) + oy).multiply(new DOMMatrix(st.transform))
      .translate(-ox, -oy).scale(parseFloat(st.width) / nd.width, parseFloat(st.height) / nd.height));
    out.drawImage(nd, 0, 0);
    const ref = document.createElement('canvas');
    ref.width = W; ref.height = H;
    drawFace(ref, curVU[side.toLowerCase()], side);
    const shown = out.getImageData(0, 0, W, H).data, want = ref.getContext('2d').getImageData(0, 0, W, H).data;
    const plain = pixelsOf(cv).data;
    let err = 0, ink = 0;
    for (let i = 0; i < want.length; i++) {
      err += Math.abs(shown[i] - want[i]);
      ink += Math.abs(want[i] - plain[i]);
    }
    return { side, vu: curVU[side.toLowerCase()], share: err / ink };
  }));

  // Where the browser can hand finished bitmaps to a canvas the page does;
  // elsewhere it draws on the canvases themselves.
  const HOW = [
    ['shown from bitmaps', countDrawing],
    ['drawn on directly', `(${countDrawing})(); delete window.OffscreenCanvas;`],
  ];
  for (const [how, init] of HOW) test(`the kept pictures (${how}) equal a full redraw through readings, silence, window, target, resize and mode`, async () => {
    const s = await session({ framePeriod: 33 }, PHONE, init);
    try {
      const p = s.page, snap = s.double.state.snap;
      const steps = [
        ['first readings', async () => {}],
        ['readings changing', async () => {
          for (let i = 0; i <= 12; i++) {
            Object.assign(snap, { vuL: -20 + 2 * i, vuR: 3 - 2.5 * i, peakL: -12 + i, momentary: -20 + i });
            await sleep(45);
          }
        }],
        ['new history samples', async () => { s.double.state.hist = history(605, 0.2, (k) => -20 + 4 * Math.cos(k / 9)); }],
        ['silence', async () => {
          Object.assign(snap, { vuL: -60, vuR: -60, peakL: -100, peakR: -100, momentary: -100, shortTerm: -100 });
          s.double.state.hist = history(605, 0.2, (k) => (k > 560 ? -100 : -20 + 4 * Math.cos(k / 9)));
        }],
        ['window change', async () => { await p.click('#histBar button[data-s="30"]'); }],
        ['target change', async () => { snap.target = -16; }],
        ['resize to landscape', async () => { await p.setViewportSize({ width: 844, height: 390 }); }],
        ['needle in landscape', async () => { Object.assign(snap, { vuL: 1.5, vuR: -7 }); }],
        ['mode analog', async () => { await p.click('#seg button[data-m=analog]'); }],
        ['mode lufs', async () => { await p.click('#seg button[data-m=lufs]'); }],
        ['resize to portrait, mode all', async () => {
          await p.setViewportSize({ width: 390, height: 844 });
          await p.click('#seg button[data-m=all]');
        }],
      ];
      await p.goto(s.double.url + '/');
      await waitText(p, 'pill', 'LIVE');
      const seen = {};
      let faces = 0;
      for (const [name, act] of steps) {
        const histAsked = s.double.requests('/hist').length, sent = s.double.state.sent;
        await act();
        // Long enough for snapshots and, where the graph shows, a history
        // answer of the new state.
        await until(() => s.double.state.sent >= sent + 10, name + ': snapshots sent', 5000);
        if (await p.evaluate(() => document.getElementById('graphCard').getClientRects().length > 0))
          await until(() => s.double.requests('/hist').length >= histAsked + 2, name + ': history asked twice', 5000);
        await settled(p);
        for (const c of await compare(p)) {
          assert.equal(c.differ, 0, `${name}: ${c.id} (${c.size}) differs from a full redraw in ${c.differ} bytes`);
          (seen[c.id] = seen[c.id] || new Set()).add(c.hash);
        }
        for (const f of (await composed(p)).filter(Boolean)) {
          assert.ok(f.share < 0.25, `${name}: face ${f.side} at ${f.vu} VU as shown differs from a full drawing by ${f.share.toFixed(2)} of the needle`);
          faces += 1;
        }
      }
      // The sequence really changed every picture several times, and showed
      // the faces throughout but in "lufs".
      for (const id of ['faceL', 'faceR', 'graph']) assert.ok(seen[id].size >= 4, `${id} showed ${seen[id].size} different pictures`);
      for (const id of ['needleL', 'needleR']) assert.ok(seen[id].size >= 2, `${id} showed ${seen[id].size} different pictures`);
      assert.equal(faces, 2 * (steps.length - 1), 'faces compared');
      assert.equal(await p.evaluate(() => !!document.getElementById('faceL')._bitmap), how === HOW[0][0]);
      assert.deepEqual(s.browser.errors, []);
    } finally { await s.close(); }
  });

  test('steady readings draw nothing and write no text; a hidden page draws nothing; moving readings only turn the needles', async () => {
    const s = await session({ framePeriod: 33 }, PHONE, countDrawing);
    try {
      const p = s.page, snap = s.double.state.snap;
      await p.goto(s.double.url + '/');
      await waitText(p, 'pill', 'LIVE');
      await waitText(p, 'vInt', '-17.8');
      await settled(p);
      const counts = () => p.evaluate(() => ({ draws: Object.assign({}, drawCalls), frames, mutations, turns }));
      // Over fifty snapshots and, while shown, three history answers.
      const overData = async (what, hidden) => {
        const asked = s.double.requests('/hist').length, sent = s.double.state.sent;
        await until(() => s.double.state.sent >= sent + 50, what + ': snapshots sent', 10000);
        if (!hidden) await until(() => s.double.requests('/hist').length >= asked + 3, what + ': history asked', 5000);
        await settled(p);
      };
      const cases = [
        { name: 'steady readings', hidden: false, change: () => {}, moves: false },
        { name: 'moving readings', hidden: false, change: () => { snap.vuL = -2; snap.vuR = -11; snap.momentary = -9.5; }, moves: true },
        { name: 'moving readings, hidden', hidden: true, change: () => { snap.vuL = 2; snap.vuR = -16; snap.momentary = -8.5; }, moves: false },
      ];
      for (const c of cases) {
        if (c.hidden) {
          await p.evaluate(() => {
            Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
            Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
            document.dispatchEvent(new Event('visibilitychange'));
          });
        }
        const before = await counts();
        c.change();
        await overData(c.name, c.hidden);
        const after = await counts();
        const drawn = CANVASES.map((id) => after.draws[id] - before.draws[id]);
        // A glide turns the needle layers and draws on no canvas.
        assert.deepEqual(drawn, [0, 0, 0, 0, 0], `${c.name}: canvases drawn`);
        if (c.moves) {
          assert.ok(after.turns - before.turns >= 4, `${c.name}: needles turned ${after.turns - before.turns} times`);
          assert.ok(after.frames > before.frames, `${c.name}: the animation loop ran`);
          assert.ok(after.mutations > before.mutations, `${c.name}: the numbers changed`);
        } else {
          assert.equal(after.turns - before.turns, 0, `${c.name}: needles turned`);
          assert.equal(after.frames - before.frames, 0, `${c.name}: animation frames requested`);
          assert.equal(after.mutations - before.mutations, 0, `${c.name}: text written`);
        }
      }
      assert.equal(await p.evaluate(() => document.getElementById('vMom').textContent), '-9.5', 'a hidden page writes no text');

      // Shown again, the page catches up at once: the new reading, the same
      // pictures as a full redraw.
      const histBefore = s.double.requests('/hist').length;
      await p.evaluate(() => {
        delete document.hidden;
        delete document.visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await waitText(p, 'vMom', '-8.5');
      await until(() => s.double.requests('/hist').length > histBefore, 'history asked when shown');
      await settled(p);
      assert.deepEqual(await p.evaluate(() => curVU), { l: 2, r: -16 });
      for (const c of await compare(p)) assert.equal(c.differ, 0, `${c.id} after the page was shown again`);
      // The resting needles' rotations are the scale's angles of the
      // readings (linear in amplitude, 43 degrees either side of vertical).
      const angle = (vu) => (2 * (10 ** (vu / 20) - 0.1) / (10 ** (3 / 20) - 0.1) - 1) * 43 * Math.PI / 180;
      const turned = await p.evaluate(() => ['needleL', 'needleR'].map((id) => {
        const m = new DOMMatrix(getComputedStyle(document.getElementById(id)).transform);
        return Math.atan2(m.b, m.a);
      }));
      assert.ok(Math.abs(turned[0] - angle(2)) < 1e-6 && Math.abs(turned[1] - angle(-16)) < 1e-6,
        `needles at ${turned}, want ${[angle(2), angle(-16)]}`);
      for (const f of await composed(p)) assert.ok(f.share < 0.25, `face ${f.side} as shown: ${f.share.toFixed(2)} of the needle differs`);
    } finally { await s.close(); }
  });

  test('on screen, each needle crosses the face where the face drawn in full has it', async () => {
    const s = await session({ stream: 'hold' }, PHONE);
    try {
      const p = s.page;
      await p.goto(s.double.url + '/');
      await p.waitForFunction(() => document.getElementById('needleL')._box && document.getElementById('needleR')._box);
      for (const [vuL, vuR] of [[0, -7], [3, -20], [-2.5, 1]]) {
        await p.evaluate(([l, r]) => apply({ vuL: l, vuR: r }), [vuL, vuR]);
        await p.waitForFunction(() => !animating, null, { timeout: 2000, polling: 20 });
        await sleep(100);   // the compositor's frame
        for (const side of ['L', 'R']) {
          const box = await p.locator('#face' + side).boundingBox();
          const png = (await p.screenshot({ clip: box })).toString('base64');
          // Along the row 0.6 R above the pivot: the needle's white core on
          // screen against the line the full drawing's geometry gives.
          const r = await p.evaluate(async ([png, side]) => {
            const img = new Image();
            await new Promise((done) => { img.onload = done; img.src = 'data:image/png;base64,' + png; });
            const g = document.createElement('canvas').getContext('2d');
            g.canvas.width = img.width; g.canvas.height = img.height;
            g.drawImage(img, 0, 0);
            const cv = document.getElementById('face' + side), f = faceGeometry(cv.width, cv.height);
            const sx = img.width / cv.width, sy = img.height / cv.height;
            const t = vuAngle(vuNorm(curVU[side.toLowerCase()]));
            const row = Math.round((f.cy - 0.6 * f.R * Math.cos(t)) * sy), yFace = (row + 0.5) / sy;
            const want = (f.cx + (f.cy - yFace) * Math.tan(t)) * sx;
            const px = g.getImageData(0, row, img.width, 1).data;
            let sum = 0, weight = 0;
            for (let x = 0; x < img.width; x++) {
              const i = 4 * x;
              if (px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200) { sum += (x + 0.5) * px[i]; weight += px[i]; }
            }
            return { want, got: weight ? sum / weight : -1 };
          }, [png, side]);
          // Layers are placed on whole CSS pixels: up to 1.5 device pixels.
          assert.ok(Math.abs(r.got - r.want) < 2, `face ${side} at ${side === 'L' ? vuL : vuR} VU: needle at x=${r.got}, want ${r.want}`);
        }
      }
      assert.deepEqual(s.browser.errors, []);
    } finally { await s.close(); }
  });
});
