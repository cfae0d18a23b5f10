'use strict';
// Debian's chromium, headless, through playwright-core. Every launch gets a
// fresh profile folder, removed again on close, so no test sees another's
// local storage.

const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const CHROMIUM = process.env.ZARNELL_CHROMIUM || '/usr/bin/chromium';
const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/** Opens a browser with one page. `options` are playwright context options
    (viewport, deviceScaleFactor, isMobile, hasTouch). Returns { page, close }. */
async function openBrowser(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zarnell-web-profile-'));
  const context = await chromium.launchPersistentContext(profile, Object.assign({
    executablePath: CHROMIUM,
    headless: true,
    args: ARGS,
    viewport: { width: 390, height: 844 },
  }, options));
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  return {
    context,
    page,
    errors,
    async close() {
      await context.close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Text of an element by id. */
function textOf(page, id) {
  return page.evaluate((i) => document.getElementById(i).textContent, id);
}

/** Waits until the element's text equals `text` (or matches a RegExp). */
async function waitText(page, id, text, timeout = 5000) {
  await page.waitForFunction(([i, t, isRe]) => {
    const s = document.getElementById(i).textContent;
    return isRe ? new RegExp(t).test(s) : s === t;
  }, [id, text instanceof RegExp ? text.source : text, text instanceof RegExp], { timeout, polling: 20 });
}

module.exports = { openBrowser, textOf, waitText, CHROMIUM };
