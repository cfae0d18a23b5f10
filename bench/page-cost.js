#!/usr/bin/env node
'use strict';
// What the meter page costs the browser that shows it: the share of wall time
// its renderer's main thread is busy (the DevTools Performance metrics'
// TaskDuration), in the page tests' headless chromium, with the page at
// "/m/all" served by `zarnell-meter` over loopback.
//
// Cases: the demo programme playing and a silent file playing (readings that
// never change), each at phone size (390x844, device pixel ratio 3) and at
// desktop size (1440x900). The demo is a minute of passages that move the
// meters differently (its quiet pad leaves the needles resting), so every
// measurement of it starts at the same second of the programme (`--from`,
// by default 12 s: chords, then the loud passage), for pages measured in turn
// to see the same music. Each case is measured `--runs` times over `--secs`
// seconds; the median is printed with the runs, and script, layout and style
// times beside it. The main thread is not the whole cost: the compositor
// thread and the raster workers of the same renderer process, and the GPU
// process that puts the frames on screen, work for the page too. So each run
// also reads the CPU time of the page's renderer process and of all of the
// browser's processes together from /proc, as shares of one core.
//
// Usage: node bench/page-cost.js [--build DIR] [--runs N] [--secs S]
//                                [--page FILE[,FILE...]] [--only NAME] [--from S]
//   --page  serves these copies of the page instead of the built-in one, in
//           alternating rounds, so that two versions meet the same machine
//           load (e.g. the page before and after a change).
// Needs `npm ci` in tests/web (playwright-core) and Debian's chromium.

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { openBrowser } = require('../tests/web/lib/browser');

const ROOT = path.join(__dirname, '..');
const SIZES = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  desktop: { viewport: { width: 1440, height: 900 }, deviceScaleFactor: 1 },
};

function options() {
  const o = { build: path.join(ROOT, 'build'), runs: 3, secs: 20, pages: [null], only: '', from: 12 };
  const a = process.argv.slice(2);
  for (let i = 0; i < a.length; i++) {
    const v = a[i + 1];
    if (a[i] === '--build') { o.build = v; i++; }
    else if (a[i] === '--runs') { o.runs = Math.max(1, parseInt(v, 10)); i++; }
    else if (a[i] === '--secs') { o.secs = Math.max(1, parseFloat(v)); i++; }
    else if (a[i] === '--page') { o.pages = v.split(','); i++; }
    else if (a[i] === '--only') { o.only = v; i++; }
    else if (a[i] === '--from') { o.from = parseFloat(v); i++; }
    else { console.error('unknown argument ' + a[i]); process.exit(2); }
  }
  return o;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => { const s = xs.slice().sort((x, y) => x - y); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

/** Ten seconds of 48 kHz stereo digital silence as a 16-bit WAV file. */
function writeSilence(file) {
  const frames = 48000 * 10, bytes = frames * 4, b = Buffer.alloc(44 + bytes);
  b.write('RIFF', 0); b.writeUInt32LE(36 + bytes, 4); b.write('WAVE', 8);
  b.write('fmt ', 12); b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(2, 22);
  b.writeUInt32LE(48000, 24); b.writeUInt32LE(48000 * 4, 28); b.writeUInt16LE(4, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36); b.writeUInt32LE(bytes, 40);
  fs.writeFileSync(file, b);
}

/** Starts zarnell-meter with `args`, its port registry in a folder of its
    own; resolves with { url, stop() } once it printed the page's address. */
function startMeter(program, args, home) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env: Object.assign({}, process.env, { HOME: home }), stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error('zarnell-meter printed no address')); }, 20000);
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error('zarnell-meter exited with ' + code)); });
    child.stdout.on('data', (c) => {
      out += c;
      const m = /Zarnell meters: http:\/\/[^\s:]+:(\d+)\//.exec(out);
      if (!m) return;
      clearTimeout(timer);
      child.removeAllListeners('exit');
      resolve({
        url: 'http://127.0.0.1:' + m[1],
        startedAt: Date.now(),
        stop: () => new Promise((done) => { child.on('exit', done); child.kill('SIGTERM'); }),
      });
    });
  });
}

/** Pids of `root` and all its descendants. */
function descendants(root) {
  const parent = {};
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const st = fs.readFileSync('/proc/' + d + '/stat', 'utf8');
      parent[d] = st.slice(st.lastIndexOf(')') + 2).split(' ')[1];
    } catch (e) { /* gone meanwhile */ }
  }
  const out = [String(root)];
  for (let i = 0; i < out.length; i++)
    for (const pid in parent) if (parent[pid] === out[i]) out.push(pid);
  return out;
}

/** CPU seconds (user + system) a process has used; 0 when it is gone. */
function cpuSeconds(pid) {
  try {
    const st = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
    const f = st.slice(st.lastIndexOf(')') + 2).split(' ');
    return (+f[11] + +f[12]) / 100;   // clock ticks of 10 ms
  } catch (e) { return 0; }
}

function isRenderer(pid) {
  try { return fs.readFileSync('/proc/' + pid + '/cmdline', 'utf8').includes('--type=renderer'); } catch (e) { return false; }
}

/** CPU seconds of the browser's renderer processes and of all its processes,
    the browser found as the chromium this process started. */
function browserCpu() {
  const kids = descendants(process.pid).slice(1).filter((pid) => {
    try { return fs.readFileSync('/proc/' + pid + '/cmdline', 'utf8').split('\0')[0].includes('chrom'); } catch (e) { return false; }
  });
  let renderer = 0, all = 0;
  for (const pid of kids) {
    const c = cpuSeconds(pid);
    all += c;
    if (isRenderer(pid)) renderer += c;
  }
  return { renderer, all };
}

/** The demo's length in seconds (tools/meter/DemoProgramme.h). */
const DEMO_SECONDS = 60;

/** One measurement: busy share of the main thread over `secs`, in percent,
    starting, when `loop` is given, at second `loop.from` of a programme of
    `loop.secs` seconds that began at `loop.startedAt`. */
async function measure(url, size, pageFile, secs, loop) {
  const b = await openBrowser(SIZES[size]);
  try {
    const p = b.page;
    if (pageFile) {
      const body = fs.readFileSync(pageFile);
      await p.route('**/m/all', (r) => r.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body }));
    }
    await p.goto(url + '/m/all');
    await p.waitForFunction(() => document.getElementById('pill').textContent === 'LIVE', null, { timeout: 10000 });
    await p.waitForFunction(() => window.histData && histData.n > 1, null, { timeout: 10000 });
    await sleep(2000);   // past the start-up layout passes
    if (loop) {
      const at = ((Date.now() - loop.startedAt) / 1000) % loop.secs;
      await sleep(1000 * ((loop.from - at + loop.secs) % loop.secs));
    }
    const cdp = await p.context().newCDPSession(p);
    await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
    const read = async () => {
      const m = {};
      (await cdp.send('Performance.getMetrics')).metrics.forEach((e) => { m[e.name] = e.value; });
      return m;
    };
    const a = await read(), ca = browserCpu();
    await sleep(secs * 1000);
    const z = await read(), cz = browserCpu();
    const wall = z.Timestamp - a.Timestamp;
    const share = (k) => 100 * (z[k] - a[k]) / wall;
    if (b.errors.length) throw new Error('page errors: ' + b.errors.join('; '));
    return { busy: share('TaskDuration'), script: share('ScriptDuration'),
      layout: share('LayoutDuration'), style: share('RecalcStyleDuration'),
      renderer: 100 * (cz.renderer - ca.renderer) / wall, browser: 100 * (cz.all - ca.all) / wall };
  } finally { await b.close(); }
}

async function main() {
  const o = options();
  const program = path.join(o.build, 'tools', 'zarnell-meter');
  if (!fs.existsSync(program)) { console.error('no ' + program + ' (build the zarnell-meter target)'); process.exit(2); }
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zarnell-page-cost-'));
  const silence = path.join(tmp, 'silence.wav');
  writeSilence(silence);
  const programmes = [['music', ['--demo']], ['silence', ['--serve', '--loop', silence]]];
  console.log(`main-thread busy share over ${o.secs} s (music from second ${o.from} of the demo), median of ${o.runs} (script / layout / style in brackets); ` +
    'CPU of the renderer process and of all browser processes, in % of one core');
  try {
    for (const [name, args] of programmes) {
      if (o.only && !name.startsWith(o.only) && !o.only.startsWith(name)) continue;
      const meter = await startMeter(program, args, tmp);
      try {
        for (const size of Object.keys(SIZES)) {
          if (o.only.includes('/') && o.only !== name + '/' + size) continue;
          const got = o.pages.map(() => []);
          for (let r = 0; r < o.runs; r++)
            for (let k = 0; k < o.pages.length; k++) {
              const loop = name === 'music' ? { startedAt: meter.startedAt, secs: DEMO_SECONDS, from: o.from } : null;
              got[k].push(await measure(meter.url, size, o.pages[k], o.secs, loop));
            }
          o.pages.forEach((pg, k) => {
            const f = (key) => median(got[k].map((x) => x[key])).toFixed(1);
            console.log(`${(name + ' ' + size).padEnd(16)} ${(pg ? path.basename(pg) : 'served').padEnd(14)} ` +
              `${f('busy').padStart(5)} %  (${f('script')} / ${f('layout')} / ${f('style')})  ` +
              `renderer ${f('renderer').padStart(5)} %  all ${f('browser').padStart(5)} %  runs: ` +
              got[k].map((x) => x.busy.toFixed(1)).join(' '));
          });
          // Rounds alternate the pages, so a round's ratio meets one machine load.
          for (let k = 1; k < o.pages.length; k++) {
            const ratio = (key) => median(got[k].map((x, r) => x[key] / got[0][r][key])).toFixed(2);
            console.log(`${''.padEnd(16)} ${path.basename(o.pages[k]).padEnd(14)} / ${path.basename(o.pages[0])}: ` +
              `busy x${ratio('busy')}  renderer x${ratio('renderer')}  all x${ratio('browser')} (median of round ratios)`);
          }
        }
      } finally { await meter.stop(); }
    }
  } finally { fs.rmSync(tmp, { recursive: true, force: true }); }
}

main().catch((e) => { console.error(e); process.exit(1); });
