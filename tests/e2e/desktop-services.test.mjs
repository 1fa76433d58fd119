// The page's desktop services in the real host: notifications through a real
// notification daemon (dunst) on the session bus, the save dialog that writes
// the file where the user chose, and the print dialog of the web view.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  dialogWindow, findWindow, Host, makeProfile, sleep, typeKeys, useApp, waitFor, windowGeometry, xdotool,
} from './fixture.mjs';

const IDENTIFIER = 'com.kelvantor.sevarodesk';
const NOTICE = { key: 'table-12', title: 'A12 已到店', body: '张先生 4 人，靠窗' };

// A program of the test, ended with it.
function start(command, args, env = process.env) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
  const run = { child, out: '' };
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (text) => (run.out += text));
  child.stderr.on('data', () => {});
  run.stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill('SIGTERM');
    await new Promise((resolve) => child.once('exit', resolve));
  };
  return run;
}

// Starts a bridge call in the page without waiting for it; its answer lands in window.__answers[name].
function startCall(host, name, args) {
  return host.execute(`
    window.__answers = window.__answers || {};
    delete window.__answers[arguments[0]];
    window.__SEVARO_HOST__.invoke(arguments[0], arguments[1]).then(
      (value) => (window.__answers[arguments[0]] = { ok: value }),
      (error) => (window.__answers[arguments[0]] = { rejected: String(error) }));`, name, args);
}

const answerOf = (host, name) => host.execute('return (window.__answers || {})[arguments[0]] || null', name);

describe('desktop notifications through dunst', () => {
  let dunst;
  let monitor;
  before(async () => {
    monitor = start('dbus-monitor', ['--session', "interface='org.freedesktop.Notifications'"]);
    dunst = start('dunst', []);
    // Asked without starting it: the bus would start dunst itself, without a display.
    await waitFor('dunst on the session bus', () => /true/.test(execFileSync('gdbus', ['call', '--session',
      '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus', '--method',
      'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.Notifications'], { encoding: 'utf8' })));
  });
  after(async () => {
    await dunst?.stop();
    await monitor?.stop();
  });
  const app = useApp();

  test('a notice goes to the daemon with the app icon and a default action; its click shows the hidden window and tells the page its key', async () => {
    const { host } = app;
    await host.executeAsync(`
      window.__activated = [];
      await window.__SEVARO_HOST__.listen('notice:activated', (payload) => window.__activated.push(payload));`);
    await waitFor('the page to show the window', () => findWindow({ visibleOnly: true }));
    const window = findWindow();
    assert.deepEqual(await host.invoke('window.hide'), { ok: null });
    await waitFor('the window to hide', () => !windowGeometry(window).mapped);

    assert.deepEqual(await host.invoke('notice.show', NOTICE), { ok: true });
    await waitFor('the notice on screen', () => /Currently displayed: 1/.test(execFileSync('dunstctl', ['count'], { encoding: 'utf8' })));
    const notify = monitor.out.slice(monitor.out.indexOf('member=Notify'));
    assert.match(notify, /string "Sevaro"\s+uint32 0\s+string "com\.kelvantor\.sevarodesk"\s+string "A12 已到店"\s+string "张先生 4 人，靠窗"/);
    assert.match(notify, /array \[\s+string "default"\s+string "打开"\s+\]/);
    assert.match(notify, /string "image-data"\s+variant\s+struct \{\s+int32 64\s+int32 64\s+int32 256\s+boolean true\s+int32 8\s+int32 4/);
    assert.match(notify, new RegExp(`string "desktop-entry"\\s+variant\\s+string "${IDENTIFIER}"`));

    execFileSync('dunstctl', ['action', '0']); // the user clicks the notification
    await waitFor('the click to show the window', () => windowGeometry(window).mapped);
    await waitFor('the page to hear the key', () => host.execute('return window.__activated.length === 1'));
    assert.deepEqual(await host.execute('return window.__activated'), [{ key: 'table-12' }]);
    assert.match(monitor.out, /member=ActionInvoked\s+uint32 \d+\s+string "default"/);

    // Closing a notice unclicked tells the page nothing.
    assert.deepEqual(await host.invoke('notice.show', { ...NOTICE, key: 'table-13' }), { ok: true });
    await waitFor('the notice on screen', () => /Currently displayed: 1/.test(execFileSync('dunstctl', ['count'], { encoding: 'utf8' })));
    execFileSync('dunstctl', ['close']);
    await waitFor('the close signal', () => monitor.out.split('member=NotificationClosed').length >= 3);
    await sleep(300);
    assert.deepEqual(await host.execute('return window.__activated'), [{ key: 'table-12' }]);
  });

  test('bad arguments are refused before anything reaches the daemon', async () => {
    const notifies = monitor.out.split('member=Notify').length;
    assert.deepEqual(await app.host.invoke('notice.show', { ...NOTICE, key: '' }), { rejected: 'notice.show: argument key is empty' });
    assert.deepEqual(await app.host.invoke('notice.show', { key: 'k', title: 't' }), { rejected: 'notice.show: missing required argument body' });
    assert.equal(monitor.out.split('member=Notify').length, notifies);
  });
});

describe('desktop notifications without a notification service', () => {
  // A session bus of its own that can start no service: nothing owns
  // org.freedesktop.Notifications there.
  let bus;
  let host;
  let profile;
  before(async () => {
    const folder = mkdtempSync(join(tmpdir(), 'sevaro-bus-'));
    writeFileSync(join(folder, 'bus.conf'), `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>`);
    bus = start('dbus-daemon', ['--config-file', join(folder, 'bus.conf'), '--print-address', '--nofork']);
    const address = await waitFor('the private bus', () => bus.out.split('\n')[0].trim());
    const saved = process.env.DBUS_SESSION_BUS_ADDRESS;
    process.env.DBUS_SESSION_BUS_ADDRESS = address; // the app started next inherits it
    try {
      profile = makeProfile();
      host = await Host.start(profile);
      await host.open();
    } finally {
      process.env.DBUS_SESSION_BUS_ADDRESS = saved;
    }
  });
  after(async () => {
    await host?.stop();
    profile?.remove();
    await bus?.stop();
  });

  test('notice.show answers false, so the page shows its own toast', async () => {
    assert.deepEqual(await host.invoke('notice.show', NOTICE), { ok: false });
  });
});

describe('the save dialog and the print dialog', () => {
  const app = useApp();
  let folder;
  before(() => {
    folder = mkdtempSync(join(tmpdir(), 'sevaro-save-'));
  });


  test('file.saveText writes the text where the user typed, whole, and answers the path', async () => {
    const text = '\uFEFF日期,备注\r\n2026-12-14,"靠窗, ""安静"""\r\n';
    await startCall(app.host, 'file.saveText', { text, suggestedName: '预订_一号店_2026-12-14.csv' });
    await dialogWindow('保存文件');
    const target = join(folder, 'day.csv');
    // The name field holds the suggested name, selected: a typed path replaces it.
    typeKeys('ctrl+a');
    xdotool('type', '--delay', '30', target);
    typeKeys('Return');
    const answer = await waitFor('the answer', () => answerOf(app.host, 'file.saveText'), 15000);
    assert.deepEqual(answer, { ok: { saved: true, path: target } });
    assert.equal(readFileSync(target, 'utf8'), text);
    assert.deepEqual(readdirSync(folder), ['day.csv'], 'no temporary file left');
  });

  test('a cancelled save dialog answers saved false and writes nothing', async () => {
    await startCall(app.host, 'file.saveText', { text: 'x', suggestedName: 'x.csv' });
    await dialogWindow('保存文件');
    typeKeys('Escape');
    const answer = await waitFor('the answer', () => answerOf(app.host, 'file.saveText'), 15000);
    assert.deepEqual(answer, { ok: { saved: false } });
    assert.deepEqual(readdirSync(folder), ['day.csv']);
  });

  test('webview.print opens the print dialog over the page; cancelling it answers false', async () => {
    await startCall(app.host, 'webview.print', {});
    await dialogWindow('Print');
    typeKeys('Escape');
    const answer = await waitFor('the answer', () => answerOf(app.host, 'webview.print'), 15000);
    assert.deepEqual(answer, { ok: false });
  });
});
