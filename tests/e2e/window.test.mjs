// The main window of the real host: hidden until the page shows it, sized by
// layouts, hidden (not ended) by close requests, moved through drag regions.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import {
  findWindow, isRunning, sleep, useApp, waitFor, windowGeometry, windowPid, xdotool,
} from './fixture.mjs';

const SCREEN = { width: 1920, height: 1080 }; // the Xvfb screen of scripts/test/e2e-host
const closeRequest = process.env.SEVARO_X11_CLOSE_REQUEST;

// The version the UI build and the host share.
const { version } = JSON.parse(readFileSync(new URL('../../package.json', import.meta.url), 'utf8'));

describe('main window', () => {
  const app = useApp({ open: false });
  let windowId;

  test('starts hidden and is shown by the page once it has laid itself out', async () => {
    windowId = await waitFor('the main window', () => findWindow());
    assert.equal(windowGeometry(windowId).mapped, false, 'visible before the page asked');
    assert.equal(findWindow({ visibleOnly: true }), null);

    await app.host.open();
    await waitFor('the page to show the window', () => windowGeometry(windowId).mapped);
    const shown = windowGeometry(windowId);
    assert.deepEqual({ width: shown.width, height: shown.height }, { width: 900, height: 580 });
    // Centred on the screen (no panels under Xvfb, so the work area is the screen).
    assert.equal(shown.x, (SCREEN.width - 900) / 2);
    assert.equal(shown.y, (SCREEN.height - 580) / 2);
    assert.deepEqual(await app.host.invoke('window.isVisible'), { ok: true });
  });

  test('layouts resize, limit and centre it, and the page hears of the new size', async () => {
    await app.host.executeAsync(`
      window.__resized = [];
      await window.__SEVARO_HOST__.listen('window:resized', (size) => window.__resized.push(size));`);
    const desk = { width: 1200, height: 800, minWidth: 1200, minHeight: 680, maxWidth: null, maxHeight: null };
    assert.deepEqual(await app.host.invoke('apply_window_layout', desk), { ok: null });
    await waitFor('the desk size', () => {
      const g = windowGeometry(windowId);
      return g.width === 1200 && g.height === 800 && g.x === 360 && g.y === 140;
    });
    const resized = await waitFor('window:resized', () =>
      app.host.execute('return window.__resized.find((s) => s.width === 1200 && s.height === 800)'));
    assert.deepEqual(resized, { width: 1200, height: 800 });
    assert.deepEqual((await app.host.invoke('window.innerSize')).ok, { width: 1200, height: 800 });

    const signIn = { width: 900, height: 580, minWidth: 900, minHeight: 580, maxWidth: 900, maxHeight: 580 };
    assert.deepEqual(await app.host.invoke('apply_window_layout', signIn), { ok: null });
    await waitFor('the sign-in size', () => {
      const g = windowGeometry(windowId);
      return g.width === 900 && g.height === 580 && g.x === 510 && g.y === 250;
    });

    const missing = await app.host.invoke('apply_window_layout', { width: 900, height: 580, minWidth: 900 });
    assert.deepEqual(missing, { rejected: 'apply_window_layout: missing required argument minHeight' });
  });

  test('a drag region moves the window with the pointer', async () => {
    const before = windowGeometry(windowId);
    // A point of the page where a press lands directly on a drag region.
    const point = await app.host.execute(`
      for (const region of document.querySelectorAll('[data-drag-region]')) {
        if (region.getAttribute('data-drag-region') === 'false') continue;
        const box = region.getBoundingClientRect();
        for (let x = box.left + 2; x < box.right; x += 8) {
          for (let y = box.top + 2; y < box.bottom; y += 4) {
            if (document.elementFromPoint(x, y) === region) return { x: Math.round(x), y: Math.round(y) };
          }
        }
      }
      return null;`);
    assert.ok(point, 'the page has a drag region');
    const x = before.x + point.x;
    const y = before.y + point.y;
    xdotool('mousemove', String(x), String(y));
    xdotool('mousedown', '1');
    await sleep(400); // the page asks the host to start the move
    for (let step = 1; step <= 5; step++) {
      xdotool('mousemove', String(x + step * 24), String(y + step * 12));
      await sleep(50);
    }
    xdotool('mouseup', '1');
    const moved = await waitFor('the window to follow the pointer', () => {
      const g = windowGeometry(windowId);
      return g.x !== before.x ? g : null;
    });
    assert.equal(moved.x - before.x, 120);
    assert.equal(moved.y - before.y, 60);
  });

  test('a close request hides the window, the process keeps running and the window comes back where it was', async () => {
    const pid = windowPid(windowId);
    const left = windowGeometry(windowId);  // moved off the centre by the drag above
    assert.ok(pid > 0, 'the window names its process');

    // As the window manager asks (the close button of a frame, Alt+F4).
    execFileSync(closeRequest, [windowId]);
    await waitFor('the window to hide', () => !windowGeometry(windowId).mapped);
    await sleep(300);
    assert.ok(isRunning(pid));
    assert.deepEqual(await app.host.invoke('window.isVisible'), { ok: false });

    // The page can show it again, and its own close button hides it the same way.
    assert.deepEqual(await app.host.invoke('window.show'), { ok: null });
    await waitFor('the window to show', () => windowGeometry(windowId).mapped);
    const back = windowGeometry(windowId);
    assert.deepEqual({ x: back.x, y: back.y, width: back.width, height: back.height },
      { x: left.x, y: left.y, width: left.width, height: left.height });
    assert.deepEqual(await app.host.invoke('window.close'), { ok: null });
    await waitFor('the window to hide', () => !windowGeometry(windowId).mapped);
    await sleep(300);
    assert.ok(isRunning(pid));
    assert.deepEqual(await app.host.invoke('app.version'), { ok: version });
  });
});
