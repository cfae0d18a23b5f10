'use strict';
// Starts the built zarnell_page_server (a real processor, its meter server and
// real-time audio) and stops it by closing its standard input.

const { spawn } = require('child_process');
const http = require('http');

/** Path of the program: ZARNELL_PAGE_SERVER, set by CTest. */
function serverProgram() {
  return process.env.ZARNELL_PAGE_SERVER || '';
}

/** Starts the server; resolves with { port, url, get(path), stop() } once it
    printed "PORT <n>". */
function startPageServer(timeoutMs = 15000) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverProgram(), [], { stdio: ['pipe', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error('no PORT line from the page server')); }, timeoutMs);
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error('page server exited early with ' + code)); });
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /^PORT (\d+)$/m.exec(out);
      if (!m) return;
      clearTimeout(timer);
      child.removeAllListeners('exit');
      const port = +m[1];
      const url = 'http://127.0.0.1:' + port;
      resolve({
        port,
        url,
        get: (path) => get(url + path),
        /** Closes stdin; resolves with the exit code (SIGTERM after 10 s). */
        stop() {
          return new Promise((done) => {
            if (child.exitCode !== null) { done(child.exitCode); return; }
            const kill = setTimeout(() => child.kill('SIGTERM'), 10000);
            child.on('exit', (code, signal) => { clearTimeout(kill); done(signal ? signal : code); });
            child.stdin.end();
          });
        },
      });
    });
  });
}

/** GET on the loopback address; resolves with { status, type, body }. */
function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      let body = '';
      res.setEncoding('latin1');
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body }));
    }).on('error', reject);
  });
}

module.exports = { startPageServer, serverProgram };
