// Signing in inside the real host: the window leaves the sign-in layout for the
// desk layout behind the switching mask, and the token goes to the keyring only.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  DEMO_PASSWORD, ONE_STORE_PHONE, findWindow, needsService, useApp, waitFor, windowGeometry,
} from './fixture.mjs';

describe('sign-in in the host', { skip: needsService }, () => {
  const app = useApp({ open: false, clearToken: true });

  test('switches to the desk layout behind the mask', async () => {
    await app.host.open('/login');
    const windowId = await waitFor('the shown window', () => findWindow({ visibleOnly: true }));
    const before = windowGeometry(windowId);
    assert.deepEqual([before.width, before.height], [900, 580]);

    // Whether the mask covered the page each time the page saw the window resize.
    await app.host.execute(`window.__maskAtResize = [];
      window.addEventListener('resize', () =>
        window.__maskAtResize.push(document.querySelector('.app-switching-mask') !== null));`);
    await app.host.element('.captcha-img');
    await app.host.type('input[placeholder="请输入手机号"]', ONE_STORE_PHONE);
    await app.host.type('input[placeholder="请输入密码"]', DEMO_PASSWORD);
    await app.host.type('input[placeholder="请输入验证码"]', process.env.SEVARO_TEST_CAPTCHA);
    await app.host.click('.login-btn');

    await waitFor('the desk', () => app.host.execute('return location.pathname === "/"'));
    await waitFor('the desk size', () => {
      const g = windowGeometry(windowId);
      return g.width === 1200 && g.height === 800;
    });
    await waitFor('the mask to go', () =>
      app.host.execute('return document.querySelector(".app-switching-mask") === null'));
    const maskAtResize = await app.host.execute('return window.__maskAtResize');
    assert.ok(maskAtResize.length > 0, 'the page saw the window resize');
    assert.ok(maskAtResize.every(Boolean), `resized without the mask: ${JSON.stringify(maskAtResize)}`);

    const stored = await app.host.invoke('load_token');
    assert.equal(typeof stored.ok, 'string');
    assert.ok(stored.ok.length > 0);
    const pageStorage = await app.host.execute('return JSON.stringify(Object.entries(localStorage))');
    assert.ok(!pageStorage.includes(stored.ok), 'the token is not in the page storage');
  });
});
