// The app started directly (without WebDriver), as a desktop starts it: its exit
// status and log at hand, its own runtime folder, and a StatusNotifierWatcher of
// the test's own on the session bus.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeProfile, waitFor, windowGeometry, WINDOW_TITLE } from './host-driver.mjs';

const hostBinary = process.env.SEVARO_HOST_BINARY;
const watcherScript = new URL('./status_notifier_watcher.py', import.meta.url).pathname;

// A private runtime folder ($XDG_RUNTIME_DIR): one per user and login session.
export function makeRuntimeDir() {
  return mkdtempSync(join(tmpdir(), 'sevaro-runtime-')); // mode 0700
}

// One process of the app, by default the build under test (`binary` names
// another executable; `env` adds to its environment). `exited` resolves to its
// exit status (or signal name).
export function launch({ runtimeDir, profile = makeProfile(), args = [], binary = hostBinary, env = {} }) {
  const child = spawn(binary, args, {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: {
      ...process.env, XDG_RUNTIME_DIR: runtimeDir, XDG_DATA_HOME: profile.dataHome,
      XDG_CACHE_HOME: profile.cacheHome, ...env,
    },
  });
  const app = {
    child,
    pid: child.pid,
    log: '',
    status: undefined,
    exited: null,
    // The app's main window once it is on screen.
    async shownWindow() {
      const id = await waitFor(`the window of ${child.pid}`, () => windowOf(child.pid), 15000);
      await waitFor('the window to be shown', () => windowGeometry(id).mapped, 15000);
      return id;
    },
    async stop() {
      if (app.status === undefined) child.kill('SIGTERM');
      await app.exited;
      profile.remove();
    },
  };
  child.stderr.on('data', (chunk) => (app.log += chunk));
  app.exited = new Promise((resolve) => child.once('exit', (code, signal) => {
    app.status = code ?? signal;
    resolve(app.status);
  }));
  return app;
}

// The top-level window titled as the app's of process `pid`.
export function windowOf(pid) {
  try {
    const ids = execFileSync('xdotool', ['search', '--all', '--pid', String(pid), '--name', `^${WINDOW_TITLE}$`],
      { encoding: 'utf8' }).trim();
    return ids ? ids.split('\n')[0] : null;
  } catch {
    return null;
  }
}

// The test's StatusNotifierWatcher: `items` lists the bus names registered with it.
export async function startWatcher() {
  const child = spawn('/usr/bin/python3', [watcherScript], { stdio: ['ignore', 'pipe', 'inherit'] });
  const watcher = {
    items: [],
    ready: false,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill('SIGTERM');
      await new Promise((resolve) => child.once('exit', resolve));
    },
  };
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (text) => {
    for (const line of text.split('\n')) {
      if (line === 'watching') watcher.ready = true;
      const registered = /^registered (\S+) (\S+)$/.exec(line);
      if (registered) watcher.items.push({ sender: registered[1], service: registered[2] });
    }
  });
  await waitFor('the StatusNotifierWatcher', () => watcher.ready);
  return watcher;
}

// A call on the session bus with gdbus; its answer in GVariant text.
export function busCall(destination, path, method, ...args) {
  return execFileSync('gdbus', ['call', '--session', '--dest', destination, '--object-path', path,
    '--method', method, '--', ...args.map(String)], { encoding: 'utf8' }).trim();
}

// The item's exported menu: label -> dbusmenu item id.
export function menuItems(service, menuPath) {
  const layout = busCall(service, menuPath, 'com.canonical.dbusmenu.GetLayout', 0, -1, '[]');
  const items = {};
  for (const [, id, properties] of layout.matchAll(/\((\d+), \{([^}]*)\}/g)) {
    const label = /'label': <'([^']*)'>/.exec(properties);
    if (label) items[label[1]] = Number(id);
  }
  return items;
}
