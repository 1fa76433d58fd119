// The notification-area icon of the real host, as a StatusNotifierItem host on
// the session bus sees it: Activate toggles the main window, the exported menu
// reveals it or ends the process; without a watcher the icon docks in an XEmbed
// system tray, and without either the app still runs.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { after, describe, test } from 'node:test';
import { sleep, waitFor, windowGeometry } from './fixture.mjs';
import {
  busCall, launch, makeRuntimeDir, menuItems, startWatcher,
} from './desktop-session.mjs';

const ITEM = '/StatusNotifierItem';
const NO_AREA = 'the desktop has no notification area';

function property(service, name) {
  return busCall(service, ITEM, 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', name);
}

// The window's class and the sizes of its icon, as the window manager reads them.
function windowIdentity(window) {
  const text = execFileSync('xprop', ['-id', window, 'WM_CLASS', '_NET_WM_ICON'], {
    encoding: 'utf8', maxBuffer: 64 * 1024 * 1024,
  });
  return {
    wmClass: /WM_CLASS\(STRING\) = (.*)/.exec(text)?.[1],
    iconSizes: [...text.matchAll(/Icon \((\d+) x \d+\)/g)].map((m) => Number(m[1])),
  };
}

describe('notification-area icon', () => {
  const apps = [];
  let watcher;
  after(async () => {
    await Promise.all(apps.map((app) => app.stop()));
    await watcher?.stop();
  });

  test('Activate toggles the window; the menu reveals it and 退出 ends the process with 0 while hidden', async () => {
    watcher = await startWatcher();
    const app = launch({ runtimeDir: makeRuntimeDir() });
    apps.push(app);
    const window = await app.shownWindow();
    // The application icon and the class that names the desktop entry.
    assert.deepEqual(windowIdentity(window), {
      wmClass: '"com.kelvantor.sevarodesk", "com.kelvantor.sevarodesk"',
      iconSizes: [16, 24, 32, 48, 64, 128], // X11 windows carry pictures up to 128 pixels
    });
    const { service } = await waitFor('the item to register', () => watcher.items.find(
      (item) => item.service.endsWith(`-${app.pid}-1`)));

    assert.match(property(service, 'ToolTip'), /'点餐管理系统'/);
    assert.match(property(service, 'ItemIsMenu'), /false/);
    assert.match(property(service, 'IconPixmap'), /\(16, 16, \[byte 0x/, 'the icon carries its picture');
    const menuPath = /objectpath '([^']+)'/.exec(property(service, 'Menu'))[1];
    const menu = menuItems(service, menuPath);
    assert.deepEqual(Object.keys(menu), ['显示主界面', '退出']);

    busCall(service, ITEM, 'org.kde.StatusNotifierItem.Activate', 0, 0);
    await waitFor('a left click to hide the window', () => !windowGeometry(window).mapped);
    busCall(service, ITEM, 'org.kde.StatusNotifierItem.Activate', 0, 0);
    await waitFor('a second left click to show it', () => windowGeometry(window).mapped);

    // Opening the menu changes nothing; its first item reveals a hidden window.
    busCall(service, ITEM, 'org.kde.StatusNotifierItem.ContextMenu', 10, 10);
    await sleep(300);
    assert.equal(windowGeometry(window).mapped, true);
    busCall(service, ITEM, 'org.kde.StatusNotifierItem.Activate', 0, 0);
    await waitFor('the window to hide', () => !windowGeometry(window).mapped);
    busCall(service, menuPath, 'com.canonical.dbusmenu.Event', menu['显示主界面'], 'clicked', '<0>', 0);
    await waitFor('显示主界面 to show it', () => windowGeometry(window).mapped);

    busCall(service, ITEM, 'org.kde.StatusNotifierItem.Activate', 0, 0);
    await waitFor('the window to hide', () => !windowGeometry(window).mapped);
    busCall(service, menuPath, 'com.canonical.dbusmenu.Event', menu['退出'], 'clicked', '<0>', 0);
    assert.equal(await app.exited, 0);
    assert.doesNotMatch(app.log, new RegExp(NO_AREA));
  });

  test('without a StatusNotifierWatcher or a system tray the app starts and says so once', async () => {
    await watcher.stop();
    const app = launch({ runtimeDir: makeRuntimeDir() });
    apps.push(app);
    const window = await app.shownWindow();
    // The watcher's absence is learned from the bus, which may answer after the window shows.
    await waitFor('the app to say it has no notification area', () => app.log.includes(NO_AREA));
    await sleep(500);
    assert.equal(app.status, undefined, 'still running');
    assert.equal(app.log.split(NO_AREA).length - 1, 1, app.log);
    assert.equal(windowGeometry(window).mapped, true);
  });

  test('without a watcher the icon docks in a system tray, with no window manager and no Gdk critical', async () => {
    const tray = spawn('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'pixel', '--width', '100',
      '--height', '24'], { stdio: 'ignore' });
    const trayTree = () => execFileSync('xwininfo', ['-name', 'panel', '-tree'], { encoding: 'utf8', stdio: 'pipe' });
    try {
      await waitFor('the system tray to start', trayTree);
      const app = launch({ runtimeDir: makeRuntimeDir(), env: { G_DEBUG: 'fatal-criticals' } });
      apps.push(app);
      await app.shownWindow();
      await waitFor('the icon to dock in the tray', () => /"Sevaro": \("com\.kelvantor\.sevarodesk"/.test(trayTree()));
      await sleep(500);
      assert.equal(app.status, undefined, `still running\n${app.log}`);
      assert.doesNotMatch(app.log, /CRITICAL/);
      assert.doesNotMatch(app.log, new RegExp(NO_AREA));
    } finally {
      tray.kill();
    }
  });
});
