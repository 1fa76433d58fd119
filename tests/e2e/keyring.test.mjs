// A keyring that does not answer (its daemon stopped with SIGSTOP keeps its bus
// name, like one that hangs): the app still opens its window, and a token call
// waiting on the keyring holds up neither the window nor the page.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { findWindow, keyring, useApp, waitFor } from './fixture.mjs';

const UNAVAILABLE = 'credential storage unavailable: the Secret Service did not answer in time';

describe('with the keyring stopped before the app starts', () => {
  before(() => keyring.stop());
  after(() => keyring.resume());
  const app = useApp();

  test('the window opens on the sign-in page and the token calls fail', async () => {
    await waitFor('the shown window', () => findWindow({ visibleOnly: true }));
    await waitFor('the sign-in page', () => app.host.execute('return location.pathname === "/login"'));

    assert.deepEqual(await app.host.invoke('load_token'), { rejected: UNAVAILABLE });
    assert.deepEqual(await app.host.invoke('save_token', { token: 'never stored' }), { rejected: UNAVAILABLE });
  });
});

describe('with the keyring stopped while the app runs', () => {
  const app = useApp();
  after(() => keyring.resume());

  test('a token call waiting on it holds up neither the window nor the page', async () => {
    assert.deepEqual(await app.host.invoke('load_token'), { ok: null }, 'the keyring answered first');
    keyring.stop();
    const outcome = await app.host.executeAsync(`
      const host = window.__SEVARO_HOST__;
      const order = [];
      let frames = 0;
      let counting = true;
      const tick = () => { frames += 1; if (counting) requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
      const save = host.invoke('save_token', { token: 'waits on the keyring' })
        .then(() => 'saved', (error) => error)
        .then((answer) => { order.push('save'); return answer; });
      const visible = await host.invoke('window.isVisible');
      order.push('window');
      const framesAtWindowAnswer = frames;
      const saved = await save;
      const framesWhileWaiting = frames - framesAtWindowAnswer;
      counting = false;
      return { order, visible, saved, framesWhileWaiting };`);
    assert.deepEqual(outcome.order, ['window', 'save'], 'the window answered while the save waited');
    assert.equal(outcome.visible, true);
    assert.equal(outcome.saved, UNAVAILABLE);
    assert.ok(outcome.framesWhileWaiting > 10, `the page painted ${outcome.framesWhileWaiting} frames meanwhile`);
  });
});
