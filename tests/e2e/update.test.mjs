// Updates in the real host: a build of this version, installed in a folder of
// its own, is offered a newer release by the reference service about 3 s after
// the desk opens, shows the download's progress and, on "立即更新", puts the new
// build in place and starts it; a tampered package leaves it running and says
// why, on screen and in the log; a download that hangs is cancelled with
// "取消下载" and leaves nothing behind.
// Both builds are made by scripts/release (see releases.mjs); the first run
// builds them, later runs only what changed.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, mkdirSync, readFileSync, readdirSync, readlinkSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { DEMO_PASSWORD, Host, ONE_STORE_PHONE, isRunning, makeProfile, needsService, waitFor } from './fixture.mjs';
import { makeKeys, nextPatch, projectVersion, release } from './releases.mjs';
import { faults } from './service.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const updatesDir = process.env.SEVARO_UPDATES_DIR;
const skip = needsService || (!updatesDir && 'the service serves no updates folder (SEVARO_UPDATES_DIR)');
const NOTES = '新增预订提醒';

const sha256 = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');
// The host's log for administrators.
const logFile = join(process.env.XDG_STATE_HOME ?? join(process.env.HOME, '.local', 'state'),
  'com.kelvantor.sevarodesk', 'sevaro.log');
const toastShown = (text) => `return [...document.querySelectorAll('.n-message')].some((m) => m.textContent.includes(${JSON.stringify(text)}))`;

// The processes that run `executable` (the kernel's link names the file).
function processesOf(executable) {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === executable;
    } catch {
      return false;
    }
  });
}

describe('updates in the host', { skip }, () => {
  const scratch = join(process.env.SEVARO_SCRATCH, 'update-test');
  const installed = join(scratch, 'installed', 'sevaro');
  const current = projectVersion();
  const next = nextPatch(current);
  const profile = makeProfile();
  let published;
  let host = null;
  const started = [];

  before(async () => {
    const keys = makeKeys(join(scratch, 'keys'));
    const baseUrl = `https://${process.env.SEVARO_SERVICE_HOST}/sevaro-updates`;
    const old = release({ version: current, keys, out: join(scratch, 'old'), baseUrl, notes: '' });
    mkdirSync(join(scratch, 'installed'), { recursive: true });
    copyFileSync(old.file, installed);
    chmodSync(installed, 0o755);
    published = release({ version: next, keys, out: updatesDir, baseUrl, notes: NOTES });
  });

  after(async () => {
    // The sign-in left a token in the session's keyring; later files start signed out.
    await host?.invoke('clear_token').catch(() => {});
    await host?.stop().catch(() => {});
    for (const pid of started) if (isRunning(pid)) process.kill(pid, 'SIGTERM');
    profile.remove();
  });

  async function element(selector) {
    const found = await waitFor(selector, () =>
      host.session('POST', '/element', { using: 'css selector', value: selector }));
    return found[ELEMENT];
  }

  async function type(selector, text) {
    const id = await element(selector);
    await host.session('POST', `/element/${id}/clear`, {});
    await host.session('POST', `/element/${id}/value`, { text });
  }

  // Records, in the page, when the desk and the update prompt first appear.
  const watchPrompt = () => host.execute(`
    window.__seen = {};
    const look = () => {
      const now = performance.now();
      if (!window.__seen.desk && document.querySelector('.home-page')) window.__seen.desk = now;
      const title = document.querySelector('.notice-dialog .dialog-title');
      if (!window.__seen.prompt && title && title.textContent.includes('发现新版本')) {
        window.__seen.prompt = now;
        window.__seen.title = title.textContent.trim();
        window.__seen.content = document.querySelector('.notice-dialog .notice-content').textContent;
      }
    };
    look();
    new MutationObserver(look).observe(document.documentElement, { subtree: true, childList: true });`);

  async function awaitPrompt() {
    const seen = await waitFor('the update prompt', () => host.execute('return window.__seen.prompt && window.__seen'), 20000);
    assert.equal(seen.title, `发现新版本 ${next}`);
    assert.equal(seen.content, NOTES);
    const delay = seen.prompt - seen.desk;
    assert.ok(delay >= 2900 && delay < 10000, `the prompt appeared ${Math.round(delay)} ms after the desk`);
  }

  // Presses "立即更新" in the page and records the sizes the progress shows
  // and the console's warnings.
  const pressUpdate = () => host.execute(`
    window.__sizes = [];
    window.__warnings = [];
    const warn = console.warn.bind(console);
    console.warn = (...parts) => { window.__warnings.push(parts.map(String).join(' ')); warn(...parts); };
    new MutationObserver(() => {
      const sizes = document.querySelector('.update-content .sizes');
      if (sizes && window.__sizes.at(-1) !== sizes.textContent) window.__sizes.push(sizes.textContent);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
    [...document.querySelectorAll('.notice-dialog .notice-actions button')].find((b) => b.textContent.trim() === '立即更新').click();`);

  test('a tampered package is not installed: the old build keeps running and says why', async () => {
    const good = readFileSync(published.file);
    const tampered = Buffer.from(good);
    tampered[tampered.length >> 1] ^= 0xff;
    writeFileSync(published.file, tampered);
    const before = sha256(installed);
    try {
      host = await Host.start(profile, { binary: installed });
      await host.open('/login');
      await watchPrompt();
      await type('input[placeholder="请输入手机号"]', ONE_STORE_PHONE);
      await type('input[placeholder="请输入密码"]', DEMO_PASSWORD);
      await type('input[placeholder="请输入验证码"]', process.env.SEVARO_TEST_CAPTCHA);
      await host.session('POST', `/element/${await element('.login-btn')}/click`, {});
      await awaitPrompt();

      await pressUpdate();
      await waitFor('the failure toast', () =>
        host.execute(toastShown('更新失败：签名校验失败，安装包不可信，请联系管理员')), 60000);
      const { sizes, warnings } = await host.execute('return { sizes: window.__sizes, warnings: window.__warnings }');
      const total = `${(tampered.length / 1024 / 1024).toFixed(1)} MB`;
      assert.ok(sizes.length > 0, 'the prompt showed the download');
      assert.equal(sizes.at(-1), `${total} / ${total}`);
      const reason = warnings.find((w) => w.startsWith('[updater] 安装更新失败：'));
      assert.match(reason ?? '', new RegExp(`signature: the update ${next.replaceAll('.', '\\.')} was not installed: .*signature`));
      assert.match(readFileSync(logFile, 'utf8'),
        new RegExp(`Z \\[updater\\] updater\\.downloadAndInstall failed \\[signature\\]: the update ${next.replaceAll('.', '\\.')} was not installed`));
      await waitFor('the prompt to close', () => host.execute('return document.querySelector(".notice-dialog") === null'));

      assert.deepEqual(await host.invoke('app.version'), { ok: current });
      assert.equal(sha256(installed), before, 'the program file is untouched');
      assert.deepEqual(readdirSync(join(scratch, 'installed')), ['sevaro'], 'nothing is left beside it');
    } finally {
      writeFileSync(published.file, good);
    }
  });

  test('"取消下载" stops a download that hangs: the old build keeps running and nothing is left behind', async (t) => {
    // The server takes the package request and says nothing for 20 s.
    await faults.inject({ path: `/sevaro-updates/${basename(published.file)}`, delayMs: 20000, times: 1 });
    const before = sha256(installed);
    try {
      await host.open();
      await watchPrompt();
      await awaitPrompt();
      await pressUpdate();
      const cancel = `[...document.querySelectorAll('.notice-dialog .notice-actions button')].find((b) => b.textContent.trim() === '取消下载')`;
      await waitFor('取消下载', () => host.execute(`const b = ${cancel}; return !!b && !b.disabled`));
      assert.equal(await host.execute('return document.querySelector(".notice-dialog .dialog-close") !== null'), true,
        'the prompt can be closed while it downloads');
      await host.execute(`
        window.__cancel = { pressed: performance.now() };
        new MutationObserver((_, observer) => {
          if (document.querySelector('.notice-dialog')) return;
          window.__cancel.closed = performance.now();
          observer.disconnect();
        }).observe(document.body, { subtree: true, childList: true });
        ${cancel}.click();`);
      const { pressed, closed } = await waitFor('the prompt to close', () =>
        host.execute('return window.__cancel.closed && window.__cancel'), 20000);
      t.diagnostic(`取消下载 to the prompt closing: ${Math.round(closed - pressed)} ms`);
      assert.equal(await host.execute(toastShown('已取消下载')), true);
      assert.equal(await host.execute(toastShown('更新失败')), false);
      assert.deepEqual(await host.invoke('app.version'), { ok: current });
      assert.equal(sha256(installed), before, 'the program file is untouched');
      assert.deepEqual(readdirSync(join(scratch, 'installed')), ['sevaro'], 'nothing is left beside it');
      assert.match(readFileSync(logFile, 'utf8'), /\[updater\] updater\.downloadAndInstall failed \[cancelled\]: the package download of .* was cancelled/);
    } finally {
      await faults.clear();
    }
  });

  test('"立即更新" installs the signed newer build, which starts and reports its version', async () => {
    // The same app as above, on the desk again: the prompt comes back.
    await host.open();
    await watchPrompt();
    await awaitPrompt();
    const oldPid = host.appPid();
    assert.ok(oldPid);
    await pressUpdate();

    await waitFor('the old build to end', () => !isRunning(oldPid) || /^\d+ \(.*\) Z/.test(readFileSync(`/proc/${oldPid}/stat`, 'utf8')), 60000);
    const [newPid] = await waitFor('the new build to run', () => {
      const pids = processesOf(installed).filter((pid) => pid !== oldPid);
      return pids.length > 0 && pids;
    });
    started.push(newPid);
    assert.equal(sha256(installed), sha256(published.file), 'the program file is the published package');
    assert.deepEqual(readdirSync(join(scratch, 'installed')), ['sevaro'], 'nothing is left beside it');
    await host.stop().catch(() => {}); // its app is gone: the session with it
    host = null;
    assert.ok(isRunning(newPid), 'the new build keeps running');
    process.kill(newPid, 'SIGTERM');

    // What the installed program reports, started as a user would start it again.
    host = await Host.start(profile, { binary: installed });
    await host.open();
    assert.deepEqual(await host.invoke('app.version'), { ok: next });
  });
});
