// The page as the host serves it: the security policy, the fallback to the entry
// page, the bridge's reach, the language and the drag-region rules.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { findWindow, serviceUrl, useApp, waitFor, windowGeometry, xdotool } from './fixture.mjs';

const serviceHost = process.env.SEVARO_SERVICE_HOST || '127.0.0.1:8443';

describe('served page', () => {
  const app = useApp();

  test('the entry page carries the content security policy', async () => {
    const page = await app.host.executeAsync(`
      const response = await fetch('/');
      return { status: response.status, type: response.headers.get('content-type'),
               policy: response.headers.get('content-security-policy') };`);
    assert.equal(page.status, 200);
    assert.equal(page.type, 'text/html');
    const directives = Object.fromEntries(
      page.policy.split(';').map((d) => d.trim().split(/\s+/)).map(([name, ...sources]) => [name, sources]));
    assert.deepEqual(directives['default-src'], ["'self'"]);
    assert.equal(directives['script-src'][0], "'self'");
    assert.ok(directives['script-src'].slice(1).every((s) => s.startsWith("'sha256-")), page.policy);
    assert.deepEqual(directives['style-src'], ["'self'", "'unsafe-inline'"]);
    assert.deepEqual(directives['img-src'], ["'self'", 'data:', 'blob:', 'https:']);
    assert.deepEqual(directives['font-src'], ["'self'", 'data:']);
    assert.deepEqual(directives['connect-src'], ["'self'", `https://${serviceHost}`]);
    assert.deepEqual(directives['object-src'], ["'none'"]);
    assert.deepEqual(directives['base-uri'], ["'self'"]);
    assert.deepEqual(directives['frame-ancestors'], ["'none'"]);

    const script = await app.host.executeAsync(`
      const response = await fetch('/assets/' + 'x'.repeat(8) + '.js');
      return { type: response.headers.get('content-type'), policy: response.headers.has('content-security-policy') };`);
    assert.deepEqual(script, { type: 'text/html', policy: true }, 'a missing script gets the entry page');
  });

  test('injected inline scripts, string evaluation and foreign scripts do not run; styles do', async () => {
    const outcome = await app.host.executeAsync(`
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      const inline = document.createElement('script');
      inline.textContent = 'window.__injected = true;';
      document.head.append(inline);
      const foreign = document.createElement('script');
      foreign.src = 'https://example.invalid/inject.js';
      document.head.append(foreign);
      const attempt = (run) => { try { run(); return 'ran'; } catch (error) { return error.name; } };
      const evaluated = attempt(() => eval('window.__evaluated = true'));
      const constructed = attempt(() => new Function('window.__constructed = true')());
      const probe = document.createElement('div');
      probe.id = 'style-probe';
      document.body.append(probe);
      const style = document.createElement('style');
      style.textContent = '#style-probe { width: 123px; height: 1px; }';
      document.head.append(style);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const width = probe.getBoundingClientRect().width;
      probe.remove();
      style.remove();
      return { injected: window.__injected === true, evaluated, constructed,
               evaluatedFlag: window.__evaluated === true, width, violations };`);
    assert.equal(outcome.injected, false);
    assert.equal(outcome.evaluated, 'EvalError');
    assert.equal(outcome.constructed, 'EvalError');
    assert.equal(outcome.evaluatedFlag, false);
    assert.equal(outcome.width, 123, 'run-time styles apply');
    assert.ok(outcome.violations.filter((d) => d.startsWith('script-src')).length >= 2, outcome.violations.join());
  });

  test('connections go to the service only, which answers the app origin over trusted HTTPS', {
    skip: !serviceUrl && 'the reference service is not running',
  }, async () => {
    const outcome = await app.host.executeAsync(`
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      const service = await fetch(args[0] + '/api/v1/desktop/auth/captcha');
      let elsewhere;
      try { await fetch('https://example.invalid/'); elsewhere = 'fetched'; } catch (error) { elsewhere = error.name; }
      // A cross-origin answer is readable only when the service allowed the app origin.
      const body = await service.json();
      return { status: service.status, readable: typeof body === 'object' && body !== null,
               elsewhere, violations };`, serviceUrl);
    assert.equal(outcome.status, 200);
    assert.equal(outcome.readable, true);
    assert.equal(outcome.elsewhere, 'TypeError');
    assert.deepEqual(outcome.violations, ['connect-src']);
  });

  test('a reload on a client route such as /login serves the entry page', async () => {
    const entry = await app.host.executeAsync(`return (await fetch('/index.html')).text();`);
    const login = await app.host.executeAsync(`
      const response = await fetch('/login');
      return { type: response.headers.get('content-type'), body: await response.text() };`);
    assert.deepEqual(login, { type: 'text/html', body: entry });

    await app.host.open('login');
    await app.host.execute('window.__beforeReload = true; setTimeout(() => location.reload(), 0);');
    const reloaded = await waitFor('the reloaded page', () => app.host.execute(`
      if (document.readyState !== 'complete' || window.__beforeReload) return null;
      return { path: location.pathname, host: typeof window.__SEVARO_HOST__,
               app: document.getElementById('app') !== null };`));
    assert.deepEqual(reloaded, { path: '/login', host: 'object', app: true });
  });

  test('the bridge answers the main frame only, and checks what it is asked', async () => {
    const reach = await app.host.executeAsync(`
      const frame = document.createElement('iframe');
      frame.srcdoc = '<p>frame</p>';
      const sandboxed = document.createElement('iframe');
      sandboxed.setAttribute('sandbox', 'allow-scripts');
      sandboxed.srcdoc = '<p>sandboxed</p>';
      document.body.append(frame, sandboxed);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const inFrame = (w) => ({ host: typeof w.__SEVARO_HOST__,
                                handler: typeof (w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.sevaro) });
      const result = { page: inFrame(window), frame: inFrame(frame.contentWindow) };
      frame.remove();
      sandboxed.remove();
      return result;`);
    // The page reaches the host only through __SEVARO_HOST__; frames not at all.
    assert.deepEqual(reach, {
      page: { host: 'object', handler: 'undefined' },
      frame: { host: 'undefined', handler: 'undefined' },
    });

    assert.deepEqual(await app.host.invoke('window.maximize'), { rejected: 'operation window.maximize is not allowed' });
    assert.deepEqual(await app.host.invoke('window.create', { label: 'second' }), {
      rejected: 'operation window.create is not allowed',
    });
    assert.deepEqual(await app.host.invoke('fs.readTextFile', { path: '/etc/passwd' }), {
      rejected: 'unknown operation: fs.readTextFile',
    });
    assert.deepEqual(await app.host.invoke('save_token', { token: 7 }), {
      rejected: 'save_token: argument token must be a string, got number',
    });
    assert.deepEqual(await app.host.invoke('app.identifier'), { ok: 'com.kelvantor.sevarodesk' });
  });

  test('the page prefers Chinese', async () => {
    assert.deepEqual(await app.host.execute('return [navigator.language, navigator.languages[0]]'), ['zh-CN', 'zh-CN']);
  });

  test('drag regions follow their marks and leave clickable elements alone', async () => {
    const expected = {
      bare: true, 'bare-child': false, deep: true, 'deep-child': true, 'deep-anchor': true,
      'marked-button': true, 'deep-button': false, 'deep-link': false, 'deep-tab': false,
      'deep-role': false, 'deep-editable': false, 'deep-label': false, 'deep-input': false,
      'inside-false': false, 'false-self': false, plain: false,
    };
    // A press on a drag region asks the host to move the window; synthetic presses
    // hold no real button, so the host refuses and the page logs it.
    const started = await app.host.executeAsync(`
      const warnings = [];
      const warn = console.warn;
      console.warn = (...parts) => warnings.push(parts.join(' '));
      const sandbox = document.createElement('div');
      sandbox.innerHTML = \`
        <div id="bare" data-drag-region><span id="bare-child">t</span></div>
        <div id="deep" data-drag-region="deep">
          <span id="deep-child">t</span><a id="deep-anchor">a</a>
          <button id="marked-button" data-drag-region>m</button><button id="deep-button">b</button>
          <a id="deep-link" href="#x">l</a><div id="deep-tab" tabindex="0">t</div>
          <div id="deep-role" role="button">r</div><div id="deep-editable" contenteditable="true">e</div>
          <label id="deep-label">l</label><input id="deep-input">
          <div data-drag-region="false"><span id="inside-false">x</span></div>
          <div id="false-self" data-drag-region="false">f</div>
        </div>
        <div id="plain">p</div>\`;
      document.body.append(sandbox);
      const results = {};
      for (const id of args[0]) {
        const before = warnings.length;
        document.getElementById(id).dispatchEvent(
          new MouseEvent('mousedown', { button: 0, detail: 1, bubbles: true, cancelable: true }));
        await new Promise((resolve) => setTimeout(resolve, 100));
        results[id] = warnings.slice(before).some((w) => w.includes('window.startDragging') || w.includes('pointer button'));
      }
      const before = warnings.length;
      document.getElementById('deep').dispatchEvent(
        new MouseEvent('mousedown', { button: 2, detail: 1, bubbles: true, cancelable: true }));
      await new Promise((resolve) => setTimeout(resolve, 100));
      results['right-button'] = warnings.length > before;
      console.warn = warn;
      sandbox.remove();
      return results;`, Object.keys(expected));
    assert.deepEqual(started, { ...expected, 'right-button': false });
  });

  test('the page is refused pointer lock, full screen, media, notifications, location and clipboard reads', async () => {
    // Each request is made from a real click, since most need a user gesture.
    await app.host.execute(`
      window.__asked = null;
      const button = document.createElement('button');
      button.style.cssText = 'position:fixed;inset:0;z-index:2147483647;opacity:0.01';
      const outcome = (start) => {
        try {
          const pending = start();
          if (!pending || typeof pending.then !== 'function') return Promise.resolve('no answer');
          return pending.then(() => 'granted', (error) => (error && error.name) || String(error));
        } catch (error) {
          return Promise.resolve((error && error.name) || String(error));
        }
      };
      const pointerLock = () => new Promise((resolve) => {
        document.addEventListener('pointerlockchange', () => resolve(document.pointerLockElement ? 'granted' : 'released'), { once: true });
        document.addEventListener('pointerlockerror', () => resolve('refused'), { once: true });
        setTimeout(() => resolve(document.pointerLockElement ? 'granted' : 'no answer'), 3000);
        button.requestPointerLock();
      });
      const location = () => new Promise((resolve) => {
        if (!navigator.geolocation) return resolve('absent');
        navigator.geolocation.getCurrentPosition(() => resolve('granted'),
          (error) => resolve(error.code === error.PERMISSION_DENIED ? 'refused' : 'error ' + error.code));
        setTimeout(() => resolve('no answer'), 5000);
      });
      button.addEventListener('click', async () => {
        // All started at once, while the click's user gesture holds.
        const pending = {
          pointerLock: pointerLock(),
          fullscreen: outcome(() => document.documentElement.requestFullscreen()),
          clipboardRead: navigator.clipboard ? outcome(() => navigator.clipboard.readText()) : 'absent',
          media: navigator.mediaDevices
            ? outcome(() => navigator.mediaDevices.getUserMedia({ audio: true, video: true }))
            : 'absent',
          notifications: typeof Notification === 'undefined' ? 'absent' : Notification.requestPermission(),
          location: location(),
        };
        const asked = {};
        for (const [request, answer] of Object.entries(pending)) asked[request] = await answer;
        asked.fullscreenElement = document.fullscreenElement !== null;
        asked.pointerLockElement = document.pointerLockElement !== null;
        if (document.pointerLockElement) document.exitPointerLock();
        if (document.fullscreenElement) await document.exitFullscreen();
        button.remove();
        window.__asked = asked;
      }, { once: true });
      document.body.append(button);`);
    const windowId = await waitFor('the shown window', () => findWindow({ visibleOnly: true }));
    const shown = windowGeometry(windowId);
    xdotool('mousemove', String(shown.x + shown.width / 2), String(shown.y + shown.height / 2));
    xdotool('click', '1');
    const asked = await waitFor('the answers', () => app.host.execute('return window.__asked'), 20000);
    assert.equal(asked.fullscreenElement, false, JSON.stringify(asked));
    assert.equal(asked.pointerLockElement, false, JSON.stringify(asked));
    for (const [request, answer] of Object.entries(asked)) {
      if (request.endsWith('Element')) continue;
      assert.notEqual(answer, 'granted', `${request}: ${JSON.stringify(asked)}`);
    }
  });
});
