// Start-up on a bare X server, without a window manager: the app shows its
// window, hides it and brings it back on a hand-over, and neither GTK nor GDK
// reports a critical on the way (they stop the process under fatal-criticals).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, describe, test } from 'node:test';
import { waitFor, windowGeometry } from './fixture.mjs';
import { launch, makeRuntimeDir } from './desktop-session.mjs';

const STARTS = 3;
const closeRequest = process.env.SEVARO_X11_CLOSE_REQUEST;

// A window manager announces itself on the root window.
function windowManagerRuns() {
  return !/not found|no such atom/.test(
    execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8' }));
}

describe('start-up without a window manager', () => {
  const apps = [];
  after(() => Promise.all(apps.map((app) => app.stop())));

  test(`${STARTS} starts show the window, hide it and bring it back without a critical`, async () => {
    assert.equal(windowManagerRuns(), false, 'the session runs no window manager');
    for (let start = 1; start <= STARTS; start += 1) {
      const runtimeDir = makeRuntimeDir();
      const app = launch({ runtimeDir, env: { G_DEBUG: 'fatal-criticals' } });
      apps.push(app);
      const window = await app.shownWindow();
      execFileSync(closeRequest, [window]);
      await waitFor('the window to hide', () => !windowGeometry(window).mapped);
      const second = launch({ runtimeDir, env: { G_DEBUG: 'fatal-criticals' } });
      apps.push(second);
      assert.equal(await second.exited, 0, second.log);
      assert.doesNotMatch(second.log, /CRITICAL/, `the hand-over of start ${start}`);
      await waitFor('the window to be shown again', () => windowGeometry(window).mapped);
      await app.stop();
      assert.equal(app.status, 'SIGTERM', `start ${start} ended only when asked: ${app.log}`);
      assert.doesNotMatch(app.log, /CRITICAL/, `start ${start}`);
    }
  });
});
