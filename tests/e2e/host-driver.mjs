// Drives the real desktop host through WebKitWebDriver (WebDriver over HTTP with
// Node's fetch) and looks at its window through the X server.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const APP_URL = 'sevaro://app/';
export const WINDOW_TITLE = 'Sevaro-座位预定管理系统';
export const IDENTIFIER = 'com.kelvantor.sevarodesk';
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'; // WebDriver's key of an element reference

const hostBinary = process.env.SEVARO_HOST_BINARY;
if (!hostBinary) throw new Error('SEVARO_HOST_BINARY must name the host executable');

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

export async function waitFor(what, probe, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(100);
  }
}

// Folders the app keeps its data in; one set per test file, kept across restarts.
export function makeProfile() {
  const root = mkdtempSync(join(tmpdir(), 'sevaro-e2e-'));
  return {
    root,
    dataHome: join(root, 'data'),
    cacheHome: join(root, 'cache'),
    appData: join(root, 'data', IDENTIFIER),
    appCache: join(root, 'cache', IDENTIFIER),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

// One WebKitWebDriver with one session: one running host process, by default
// the build under test (`binary` names another executable).
const REQUEST_LIMIT_MS = 90_000;

export class Host {
  static async start(profile, { binary = hostBinary } = {}) {
    const port = await freePort();
    // A runtime folder per start: the single-instance guard lives there, so an
    // app of an earlier test that is still ending cannot take this start.
    const runtimeDir = mkdtempSync(join(tmpdir(), 'sevaro-e2e-runtime-'));
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      stdio: ['ignore', 'ignore', 'pipe'],
      env: { ...process.env, XDG_DATA_HOME: profile.dataHome, XDG_CACHE_HOME: profile.cacheHome, XDG_RUNTIME_DIR: runtimeDir },
    });
    const host = new Host(`http://127.0.0.1:${port}`, driver);
    host.runtimeDir = runtimeDir;
    driver.stderr.on('data', (chunk) => (host.log += chunk));
    await waitFor('WebKitWebDriver', () => fetch(`${host.base}/status`).then((r) => r.ok), 10000);
    try {
      const session = await host.request('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
      });
      host.sessionId = session.sessionId;
    } catch (error) {
      driver.kill();
      // A driver that gave no answer has said what it printed already.
      throw error.message.endsWith(host.log) ? error : new Error(`${error.message}\n${host.log}`);
    }
    return host;
  }

  constructor(base, driver) {
    this.base = base;
    this.driver = driver;
    this.sessionId = null;
    // Standard error of the driver and of the app it started.
    this.log = '';
  }

  async request(method, path, body) {
    let response;
    try {
      response = await fetch(this.base + path, {
        method,
        headers: { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        // Far above any command's own limit (scripts stop at 30 s): a driver that
        // hangs fails the test soon, with what the driver and the app printed.
        signal: AbortSignal.timeout(REQUEST_LIMIT_MS),
      });
    } catch (error) {
      throw new Error(`${method} ${path}: ${error.name === 'TimeoutError' ? `no answer in ${REQUEST_LIMIT_MS / 1000} s` : error.message}\n${this.log}`);
    }
    const answer = await response.json();
    if (answer.value && answer.value.error) {
      throw new Error(`${method} ${path}: ${answer.value.error}: ${answer.value.message}`);
    }
    return answer.value;
  }

  // The process id of the app the driver started.
  appPid() {
    return childrenOf(this.driver.pid).find(isAlive) ?? null;
  }

  // The process id of the app's web process (WebKit names it in its command).
  webProcessPid() {
    const descendants = (pid) => childrenOf(pid).flatMap((child) => [child, ...descendants(child)]);
    const app = this.appPid();
    if (!app) return null;
    return descendants(app).find((pid) => {
      try {
        return isAlive(pid) && readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess');
      } catch {
        return false;
      }
    }) ?? null;
  }

  session(method, path, body) {
    return this.request(method, `/session/${this.sessionId}${path}`, body);
  }

  navigate(url) {
    return this.session('POST', '/url', { url });
  }

  url() {
    return this.session('GET', '/url');
  }

  // Runs a function body in the page; `arguments` are `args`.
  execute(script, ...args) {
    return this.session('POST', '/execute/sync', { script, args });
  }

  // Runs an async function body in the page and returns what it resolves to.
  executeAsync(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.message || error) }));`;
    return this.session('POST', '/execute/async', { script, args }).then((result) => {
      if (result && 'error' in result) throw new Error(result.error);
      return result ? result.value : undefined;
    });
  }

  // Calls the host bridge from the page: { ok: value } or { rejected: text }.
  invoke(name, args) {
    return this.executeAsync(
      `try { return { ok: await window.__SEVARO_HOST__.invoke(args[0], args[1]) }; }
       catch (error) { return { rejected: typeof error === 'string' ? error : String(error) }; }`,
      name,
      args,
    );
  }

  // The WebDriver id of the first element matching `selector` (CSS, or XPath when
  // it starts with "//"), once there is one.
  async element(selector, timeoutMs = 10000) {
    const using = selector.startsWith('//') ? 'xpath' : 'css selector';
    const found = await waitFor(selector, () =>
      this.session('POST', '/element', { using, value: selector }), timeoutMs);
    return found[ELEMENT];
  }

  async click(selector) {
    await this.session('POST', `/element/${await this.element(selector)}/click`, {});
  }

  async type(selector, text) {
    const id = await this.element(selector);
    await this.session('POST', `/element/${id}/clear`, {});
    await this.session('POST', `/element/${id}/value`, { text });
  }

  async open(path = '') {
    await this.navigate(APP_URL + path.replace(/^\//, ''));
    await waitFor('the page to load', () => this.execute('return document.readyState === "complete"'));
  }

  // Ends the session and the driver. The driver ends the app it started, but
  // only once the session is gone: an app it left behind is ended here, so no
  // test leaves a running app (which would also hold the driver's output open).
  async stop() {
    const apps = childrenOf(this.driver.pid);
    try {
      if (this.sessionId) await this.request('DELETE', `/session/${this.sessionId}`);
    } finally {
      this.driver.kill();
      await new Promise((resolve) => (this.driver.exitCode !== null ? resolve() : this.driver.once('exit', resolve)));
      for (const pid of apps.filter(isAlive)) {
        try {
          process.kill(pid, 'SIGTERM');
        } catch {
          // ended meanwhile
        }
      }
      await waitFor('the app to end', () => !apps.some(isAlive));
      rmSync(this.runtimeDir, { recursive: true, force: true });
    }
  }
}

// Whether a process runs (a zombie has ended).
function isAlive(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

// Process ids of the children of `pid`, as the kernel lists them.
function childrenOf(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).flatMap((task) =>
      readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
  } catch {
    return [];
  }
}

// The X server's view of the app's main window.
function xdotool(...args) {
  try {
    return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
  } catch {
    return '';
  }
}

export function findWindow({ visibleOnly = false } = {}) {
  const ids = xdotool('search', ...(visibleOnly ? ['--onlyvisible'] : []), '--name', `^${WINDOW_TITLE}$`);
  return ids ? ids.split('\n')[0] : null;
}

// The names of the windows on screen, for messages.
function visibleWindowNames() {
  return xdotool('search', '--onlyvisible', '--name', '.').split('\n')
    .filter(Boolean).map((id) => xdotool('getwindowname', id)).join(' | ');
}

// The top-level window titled `title` (a dialog of the app), once it is on
// screen, with the keyboard's focus.
export async function dialogWindow(title) {
  const id = await waitFor(`the dialog ${title} (on screen: ${visibleWindowNames()})`, () => {
    const ids = xdotool('search', '--onlyvisible', '--name', `^${title}$`);
    return ids ? ids.split('\n')[0] : null;
  }, 15000);
  await sleep(500); // drawn and ready for keys
  xdotool('windowfocus', '--sync', id);
  return id;
}

// Keys as the X server's test extension types them: GTK takes them as the user's.
export function typeKeys(...names) {
  return xdotool('key', '--delay', '50', ...names);
}

export function windowGeometry(id) {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  return {
    x: number('Absolute upper-left X'),
    y: number('Absolute upper-left Y'),
    width: number('Width'),
    height: number('Height'),
    mapped: /Map State: IsViewable/.test(info),
  };
}

export function windowPid(id) {
  return Number(xdotool('getwindowpid', id));
}

export function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export { xdotool, sleep };
