'use strict';
// End-to-end: the page as the real processor's meter server serves it, with
// music-like audio playing, in headless chromium. Also leaves screenshots of a
// phone held both ways in ZARNELL_WEB_ARTEFACTS.
// Run: ZARNELL_PAGE_SERVER=<build>/zarnell_page_server node --test live.test.js

const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startPageServer, serverProgram } = require('./lib/pageServer');
const { openBrowser, textOf, waitText } = require('./lib/browser');

const ARTEFACTS = process.env.ZARNELL_WEB_ARTEFACTS || path.join(os.tmpdir(), 'zarnell-web-artefacts');
const PAGE_FILE = path.join(__dirname, '..', '..', 'remote', 'web', 'index.html');
const PHONE = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const READING = /^-?\d+\.\d$/;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('live server', { skip: serverProgram() ? false : 'ZARNELL_PAGE_SERVER is not set' }, () => {
  let server;
  before(async () => { server = await startPageServer(); });
  after(async () => {
    if (!server) return;
    const code = await server.stop();
    assert.equal(code, 0, 'the page server quits cleanly when its input closes');
  });

  /** Reads the processor's settings back through "/data". */
  async function snapshot() {
    return JSON.parse((await server.get('/data')).body);
  }

  test('the served page is the page file, on every page path', async () => {
    const file = fs.readFileSync(PAGE_FILE, 'latin1');
    for (const p of ['/', '/index.html', '/m/all', '/m/history']) {
      const r = await server.get(p);
      assert.equal(r.status, 200);
      assert.equal(r.type, 'text/html; charset=utf-8');
      assert.ok(r.body === file, p + ' serves remote/web/index.html unchanged');
    }
    assert.ok(/^[\x09\x0a\x0d\x20-\x7e]*$/.test(file), 'the page is pure ASCII');
  });

  test('LIVE with real readings and history', async () => {
    const b = await openBrowser(PHONE);
    try {
      const p = b.page;
      const asked = [];
      p.on('request', (r) => asked.push(new URL(r.url()).pathname));
      await p.goto(server.url + '/m/all');
      await waitText(p, 'pill', 'LIVE', 5000);
      await waitText(p, 'rmsL', READING);
      await waitText(p, 'vMom', READING);
      await waitText(p, 'vInt', READING, 8000);
      await p.waitForFunction(() => histData && histData.n > 1, null, { timeout: 5000 });
      const r = await p.evaluate(() => ({ lamp: document.getElementById('lampL').className, pk: document.getElementById('pkL').textContent }));
      assert.equal(r.lamp, 'lamp sig', 'music makes the lamp glow, well below clipping');
      assert.match(r.pk, /^PK -\d+\.\d$/);
      assert.ok(asked.includes('/stream') && asked.includes('/hist'));
      assert.ok(!asked.includes('/links') && !asked.includes('/data'), 'no polling, no route list');
      assert.deepEqual(b.errors, []);
    } finally { await b.close(); }
  });

  test('screenshots: phone portrait and landscape', async () => {
    fs.mkdirSync(ARTEFACTS, { recursive: true });
    const shots = [
      { name: 'portrait-all', viewport: { width: 390, height: 844 }, path: '/m/all' },
      { name: 'landscape-all', viewport: { width: 844, height: 390 }, path: '/m/all' },
      { name: 'portrait-analog', viewport: { width: 390, height: 844 }, path: '/', mode: 'analog' },
      { name: 'portrait-history', viewport: { width: 390, height: 844 }, path: '/m/history' },
    ];
    for (const shot of shots) {
      const b = await openBrowser(Object.assign({ viewport: shot.viewport }, PHONE));
      try {
        const p = b.page;
        // A 30 s window shows the few seconds of history the server has.
        await p.addInitScript((m) => {
          localStorage.setItem('zrlHistSecs', '30');
          localStorage.setItem('zrlMode', m);
        }, shot.mode || 'all');
        await p.goto(server.url + shot.path);
        await waitText(p, 'pill', 'LIVE', 5000);
        if (shot.name === 'portrait-all') await p.click('#ctlToggle');
        await p.waitForFunction(() => histData && histData.n > 1 && document.getElementById('vMom').textContent !== '---',
          null, { timeout: 8000 });
        await sleep(400);
        const file = path.join(ARTEFACTS, 'page-' + shot.name + '.png');
        await p.screenshot({ path: file });
        const size = fs.statSync(file).size;
        assert.ok(size > 20000, `${file}: ${size} bytes`);
        assert.deepEqual(b.errors, []);
      } finally { await b.close(); }
    }
  });

  test('the sliders set the processor\'s reference level and target', async () => {
    const b = await openBrowser(PHONE);
    try {
      const p = b.page;
      await p.goto(server.url + '/');
      await waitText(p, 'pill', 'LIVE', 5000);
      const before = await snapshot();
      await p.click('#ctlToggle');
      await sleep(100);

      // Drag the reference level to the left end.
      const box = await p.locator('#refSl').boundingBox();
      const y = box.y + box.height / 2;
      await p.mouse.move(box.x + box.width * (before.ref + 24) / 24, y);
      await p.mouse.down();
      for (let i = 1; i <= 20; i++) {
        await p.mouse.move(box.x + box.width * (before.ref + 24) / 24 * (1 - i / 20) - 10, y);
        await sleep(15);
      }
      await p.mouse.up();
      assert.equal(await p.evaluate(() => document.getElementById('refSl').value), '-24');

      // Four key presses on the target: -23 -> -25.
      await p.focus('#tgtSl');
      for (let i = 0; i < 4; i++) await p.keyboard.press('ArrowLeft');
      assert.equal(await p.evaluate(() => document.getElementById('tgtSl').value), String(before.target - 2));

      let now = before;
      for (let i = 0; i < 50 && (now.ref !== -24 || now.target !== before.target - 2); i++) {
        await sleep(50);
        now = await snapshot();
      }
      assert.equal(now.ref, -24, 'referenceLevel changed in the processor');
      assert.equal(now.target, before.target - 2, 'targetLUFS changed in the processor');
      await waitText(p, 'refNum', '-24.0');
      await waitText(p, 'tgtNum', (before.target - 2).toFixed(1));
    } finally { await b.close(); }
  });

  test('reset restarts the integrated measurement', async () => {
    const b = await openBrowser(PHONE);
    try {
      const p = b.page;
      await p.goto(server.url + '/');
      await waitText(p, 'vInt', READING, 8000);
      // The reading comes back within about half a second, so record every text.
      await p.evaluate(() => {
        window.seen = [];
        const el = document.getElementById('vInt');
        new MutationObserver(() => window.seen.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
      });
      const asked = [];
      p.on('request', (r) => asked.push(new URL(r.url()).pathname));
      await p.click('#ctlToggle');
      await p.click('#resetBtn');
      await p.waitForFunction(() => window.seen.includes('---'), null, { timeout: 3000, polling: 20 });
      assert.ok(asked.includes('/reset'));
      await waitText(p, 'vInt', READING, 8000);
    } finally { await b.close(); }
  });
});
