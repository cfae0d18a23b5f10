'use strict';
// A scripted stand-in for the plug-in's meter server: serves the real page
// (remote/web/index.html) and answers /stream, /data, /hist, /set and /reset
// exactly as a test tells it to, so that failures and timing can be staged.
// It listens on 127.0.0.1 only, on a port the system picks.

const fs = require('fs');
const http = require('http');
const path = require('path');

// ZARNELL_WEB_PAGE serves another copy of the page (for trying out changes).
const PAGE = process.env.ZARNELL_WEB_PAGE || path.join(__dirname, '..', '..', '..', 'remote', 'web', 'index.html');

// Snapshot keys in the server's order, with a plausible signal.
function defaultSnapshot() {
  return {
    vuL: -3.0, vuR: -4.5, rmsL: -14.2, rmsR: -15.1, peakL: -6.3, peakR: -7.0,
    truePeakL: -6.1, truePeakR: -6.8, truePeakMax: -5.9,
    momentary: -15.4, shortTerm: -16.2, integrated: -17.8, rolling: -16.0,
    lra: 4.3, lufsMaxM: -12.1, tpMax: -5.9, lufsAuto: true, ref: -10.0, target: -23.0,
  };
}

// A history answer like the server's: n points, dt seconds apart, oldest first.
function history(n, dt, fn) {
  const m = [], s = [], i = [], tp = [];
  for (let k = 0; k < n; k++) {
    const v = fn ? fn(k) : -18 + 3 * Math.sin(k / 7);
    m.push(v); s.push(v <= -99 ? v : v - 1); i.push(v <= -99 ? v : -18); tp.push(-100);
  }
  return { hz: 10, secs: Math.round(n * dt), dt, n, cap: 1800, m, s, i, tp };
}

/** Starts a double. `state` can be changed at any time by the test:
    - stream: 'ok' (frames every framePeriod ms), 'fail' (503), 'hold'
      (opens, sends nothing), or a function (attempt number from 1) -> one of these
    - paused: true stops frames on open streams
    - sent: counts the frames written to all streams
    - data: 'ok' or 'fail' (connection dropped)
    - snap: fields of the snapshot
    - hist: the /hist answer (default: 600 points at 0.2 s) */
async function startDouble(init = {}) {
  const page = fs.readFileSync(PAGE);
  const state = Object.assign({
    stream: 'ok', paused: false, sent: 0, data: 'ok', framePeriod: 33,
    snap: defaultSnapshot(), hist: history(600, 0.2),
  }, init);
  const log = [];
  const streams = new Set();
  let streamAttempts = 0;

  const server = http.createServer((req, res) => {
    const url = req.url;
    log.push({ t: Date.now(), path: url });
    const json = (body) => {
      res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store', Connection: 'close' });
      res.end(JSON.stringify(body));
    };

    if (url.startsWith('/stream')) {
      streamAttempts += 1;
      const mode = typeof state.stream === 'function' ? state.stream(streamAttempts) : state.stream;
      if (mode === 'fail') {
        res.writeHead(503, { Connection: 'close' });
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-cache, no-store' });
      res.write('retry: 1000\n\n');
      const entry = { res, timer: null };
      if (mode === 'ok') {
        entry.timer = setInterval(() => {
          if (state.paused) return;
          res.write('data: ' + JSON.stringify(state.snap) + '\n\n');
          state.sent += 1;
        }, state.framePeriod);
      }
      streams.add(entry);
      res.on('close', () => { clearInterval(entry.timer); streams.delete(entry); });
      return;
    }
    if (url.startsWith('/data')) {
      if (state.data === 'fail') { req.socket.destroy(); return; }
      json(state.snap);
      return;
    }
    if (url.startsWith('/hist')) { json(state.hist); return; }
    if (url.startsWith('/set?')) {
      const q = new URLSearchParams(url.slice(5));
      const v = parseFloat(q.get('v'));
      if (q.get('p') === 'ref' && isFinite(v)) state.snap.ref = Math.min(0, Math.max(-24, v));
      if (q.get('p') === 'target' && isFinite(v)) state.snap.target = Math.min(0, Math.max(-36, v));
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.end('ok');
      return;
    }
    if (url.startsWith('/reset')) {
      Object.assign(state.snap, { integrated: -100, rolling: -100, truePeakMax: -100, tpMax: -100, lufsMaxM: -100, lra: 0 });
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.end('ok');
      return;
    }
    if (url === '/' || url.startsWith('/index') || url.startsWith('/m/') || url.startsWith('/#')) {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(page);
      return;
    }
    if (url.startsWith('/favicon')) { res.writeHead(204); res.end(); return; }
    res.writeHead(200, { 'Content-Type': 'text/plain' });
    res.end('404 Not Found');
  });

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  return {
    port,
    url: 'http://127.0.0.1:' + port,
    state,
    log,
    /** Requests whose path starts with `prefix`. */
    requests(prefix) { return log.filter((e) => e.path.startsWith(prefix)); },
    async close() {
      for (const s of streams) { clearInterval(s.timer); s.res.destroy(); }
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

module.exports = { startDouble, defaultSnapshot, history };
