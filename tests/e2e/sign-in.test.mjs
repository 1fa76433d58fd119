// Signing in inside the real host: the window leaves the sign-in layout for the
// desk layout behind the switching mask, and the token goes to the keyring only.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  DEMO_PASSWORD, ONE_STORE_PHONE, findWindow, needsService, useApp, waitFor, windowGeometry,
} from './fixture.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

describe('sign-in in the host', { skip: needsService }, () => {
  const app = useApp({ open: false, clearToken: true });

  async function element(selector) {
    const found = await waitFor(selector, () =>
      app.host.session('POST', '/element', { using: 'css selector', value: selector }));
    return found[ELEMENT];
  }

  async function type(selector, text) {
    const id = await element(selector);
    await app.host.session('POST', `/element/${id}/clear`, {});
    await app.host.session('POST', `/element/${id}/value`, { text });
  }

  test('switches to the desk layout behind the mask', async () => {
    await app.host.open('/login');
    const windowId = await waitFor('the shown window', () => findWindow({ visibleOnly: true }));
    const before = windowGeometry(windowId);
    assert.deepEqual([before.width, before.height], [900, 580]);

    // Whether the mask covered the page each time the page saw the window resize.
    await app.host.execute(`window.__maskAtResize = [];
      window.addEventListener('resize', () =>
        window.__maskAtResize.push(document.querySelector('.app-switching-mask') !== null));`);
    await element('.captcha-img');
    await type('input[placeholder="请输入手机号"]', ONE_STORE_PHONE);
    await type('input[placeholder="请输入密码"]', DEMO_PASSWORD);
    await type('input[placeholder="请输入验证码"]', process.env.SEVARO_TEST_CAPTCHA);
    await app.host.session('POST', `/element/${await element('.login-btn')}/click`, {});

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
