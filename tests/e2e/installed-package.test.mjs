// The program as the Debian package installs it (scripts/test/package builds
// the package, installs it and names the installed program in
// SEVARO_INSTALLED_PROGRAM): its files where the desktop looks for them, and
// the program itself starting on a bare X server, showing its window without a
// critical and ending with 0 from its icon's 退出.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { after, describe, test } from 'node:test';
import { IDENTIFIER, windowGeometry, waitFor } from './fixture.mjs';
import { busCall, launch, makeRuntimeDir, menuItems, startWatcher } from './desktop-session.mjs';

const installed = process.env.SEVARO_INSTALLED_PROGRAM;
const skip = installed ? false : 'the package is not installed here (scripts/test/package installs it and runs this file)';

describe('installed package', { skip }, () => {
  const apps = [];
  let watcher;
  after(async () => {
    await Promise.all(apps.map((app) => app.stop()));
    await watcher?.stop();
  });

  test('puts the program, the desktop entry, the icons and the metadata where the desktop finds them', () => {
    const files = execFileSync('dpkg-query', ['-L', 'sevaro'], { encoding: 'utf8' }).split('\n');
    const wanted = [
      installed,
      '/usr/bin/sevaro-desktop',
      `/usr/share/applications/${IDENTIFIER}.desktop`,
      `/usr/share/metainfo/${IDENTIFIER}.metainfo.xml`,
      `/usr/share/icons/hicolor/scalable/apps/${IDENTIFIER}.svg`,
      ...[16, 24, 32, 48, 64, 128, 256].map((size) => `/usr/share/icons/hicolor/${size}x${size}/apps/${IDENTIFIER}.png`),
      '/usr/share/doc/sevaro/copyright',
      '/usr/share/doc/sevaro/changelog.gz',
    ];
    for (const file of wanted) {
      assert.ok(files.includes(file), `the package lists ${file}`);
      assert.ok(existsSync(file), `${file} is installed`);
    }
  });

  test('starts, shows its window without a critical and ends with 0 from 退出', async () => {
    watcher = await startWatcher();
    const app = launch({ runtimeDir: makeRuntimeDir(), binary: installed, env: { G_DEBUG: 'fatal-criticals' } });
    apps.push(app);
    const window = await app.shownWindow();
    assert.equal(windowGeometry(window).mapped, true);
    const { service } = await waitFor('the icon to register', () => watcher.items.find(
      (item) => item.service.endsWith(`-${app.pid}-1`)));
    const menuPath = /objectpath '([^']+)'/.exec(
      busCall(service, '/StatusNotifierItem', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu'))[1];
    busCall(service, menuPath, 'com.canonical.dbusmenu.Event', menuItems(service, menuPath)['退出'], 'clicked', '<0>', 0);
    assert.equal(await app.exited, 0, app.log);
    assert.doesNotMatch(app.log, /CRITICAL/);
  });
});
