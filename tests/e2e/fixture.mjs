// The one fixture of the host end-to-end tests: the real app, started through
// WebKitWebDriver on throw-away data folders, beside the reference service of
// scripts/test/e2e-host, with the session's keyring at hand. Every test file
// imports what it needs from here.
import { execFileSync } from 'node:child_process';
import { after, before } from 'node:test';
import { mkdirSync } from 'node:fs';
import { Host, findWindow, makeProfile, waitFor } from './host-driver.mjs';
import { DEMO_PASSWORD } from './service.mjs';

export {
  APP_URL, Host, IDENTIFIER, WINDOW_TITLE, dialogWindow, findWindow, isRunning, makeProfile, sleep,
  typeKeys, waitFor, windowGeometry, windowPid, xdotool,
} from './host-driver.mjs';
export {
  DEMO_PASSWORD, ONE_STORE_PHONE, TWO_STORES_PHONE, needsService, serviceUrl, signIn,
} from './service.mjs';

// Starts the app before the tests of the calling `describe` and ends it after
// them, removing its folders. `open` loads the entry page once it runs;
// `clearToken` leaves no token in the keyring at the end; `binary`, when given,
// is called for the executable to start (the build under test otherwise).
export function useApp({ open = true, clearToken = false, binary = null } = {}) {
  const app = {
    host: null,
    profile: null,
    async start() {
      this.host = await Host.start(this.profile, binary ? { binary: binary() } : {});
      if (open) await this.host.open();
    },
    // Ends the app and starts it again on the same folders, as a user would.
    async restart() {
      await this.host.stop();
      await this.start();
    },
  };
  before(async () => {
    app.profile = makeProfile();
    await app.start();
  });
  after(async () => {
    try {
      if (clearToken) await app.host?.invoke('clear_token').catch(() => {});
      await app.host?.stop();
    } finally {
      app.profile?.remove();
    }
  });
  return app;
}

// The keyring daemon of the test session. A stopped one (SIGSTOP) keeps its
// name on the bus and never answers, like a keyring that hangs.
export const keyring = {
  pid() {
    const answer = execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus',
      '--object-path', '/org/freedesktop/DBus', '--method',
      'org.freedesktop.DBus.GetConnectionUnixProcessID', 'org.freedesktop.secrets'],
    { encoding: 'utf8' });
    const pid = Number(/uint32 (\d+)/.exec(answer)?.[1]);
    if (!pid) throw new Error(`no keyring on the session bus: ${answer}`);
    return pid;
  },
  stop() {
    process.kill(this.pid(), 'SIGSTOP');
  },
  resume() {
    process.kill(this.pid(), 'SIGCONT');
  },
};

// Signs in through the sign-in page as a person would, and waits for the desk
// with its tables, behind no mask and no loading overlay.
export async function signInOnPage(host, phone) {
  await host.open('/login');
  await host.element('.captcha-img');
  await host.type('input[placeholder="请输入手机号"]', phone);
  await host.type('input[placeholder="请输入密码"]', DEMO_PASSWORD);
  await host.type('input[placeholder="请输入验证码"]', process.env.SEVARO_TEST_CAPTCHA);
  await host.click('.login-btn');
  await waitFor('the desk with its tables', () => host.execute(`
    return location.pathname === '/' && document.querySelector('.table-card') !== null
      && document.querySelector('.app-switching-mask, .loading-mask') === null`), 20000);
}

// Screenshots go under build/, which is never committed; each run overwrites them.
const SHOTS = new URL('../../build/screenshots/host/', import.meta.url);

// The main window as the X server shows it, saved as build/screenshots/host/<name>.png.
export function saveScreenshot(name) {
  mkdirSync(SHOTS, { recursive: true });
  const file = new URL(`${name}.png`, SHOTS).pathname;
  execFileSync('import', ['-window', findWindow({ visibleOnly: true }), file]);
  return file;
}
