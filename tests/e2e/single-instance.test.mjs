// One instance per user and login session: a second start hands over to the
// running instance, which brings its window back, and ends with 0; a crashed
// instance leaves nothing that stops the next start; another runtime folder
// (another user) runs its own instance.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { IDENTIFIER, isRunning, sleep, waitFor, windowGeometry, xdotool } from './fixture.mjs';
import { launch, makeRuntimeDir, windowOf } from './desktop-session.mjs';

const closeRequest = process.env.SEVARO_X11_CLOSE_REQUEST;

describe('single instance', () => {
  const apps = [];
  const start = (options) => {
    const app = launch(options);
    apps.push(app);
    return app;
  };
  after(() => Promise.all(apps.map((app) => app.stop())));

  test('a second start while the window is hidden shows and focuses it, then exits with 0', async () => {
    const runtimeDir = makeRuntimeDir();
    const first = start({ runtimeDir });
    const window = await first.shownWindow();
    execFileSync(closeRequest, [window]);
    await waitFor('the window to hide', () => !windowGeometry(window).mapped);

    const second = start({ runtimeDir, args: ['--ignored', '/some/file'] });
    assert.equal(await second.exited, 0);
    assert.equal(second.log, '');
    await waitFor('the window to be shown again', () => windowGeometry(window).mapped);
    await waitFor('the window to take the focus', () => xdotool('getwindowfocus') === window);
    assert.equal(windowOf(second.pid), null, 'the second start opened no window');
    assert.ok(isRunning(first.pid));
  });

  test('a start after the running instance was killed comes up normally', async () => {
    const runtimeDir = makeRuntimeDir();
    const crashed = start({ runtimeDir });
    await crashed.shownWindow();
    crashed.child.kill('SIGKILL');
    await crashed.exited;
    // What it left behind: the lock file and the socket, no longer served.
    assert.ok(existsSync(join(runtimeDir, `${IDENTIFIER}-sim`)));
    assert.ok(existsSync(join(runtimeDir, `${IDENTIFIER}-siw`)));

    const next = start({ runtimeDir });
    const window = await next.shownWindow();
    // The socket was made anew: a later start reaches this instance.
    execFileSync(closeRequest, [window]);
    await waitFor('the window to hide', () => !windowGeometry(window).mapped);
    const later = start({ runtimeDir });
    assert.equal(await later.exited, 0);
    await waitFor('the window to be shown again', () => windowGeometry(window).mapped);
    assert.ok(isRunning(next.pid));
  });

  test('two runtime folders (two users) each run an instance', async () => {
    const one = start({ runtimeDir: makeRuntimeDir() });
    const other = start({ runtimeDir: makeRuntimeDir() });
    await Promise.all([one.shownWindow(), other.shownWindow()]);
    await sleep(300);
    assert.equal(one.status, undefined);
    assert.equal(other.status, undefined);
  });
});
