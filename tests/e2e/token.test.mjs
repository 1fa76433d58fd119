// The session token through the real keyring: it survives a restart of the app
// and never lands in the web view's own storage, which does survive.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { IDENTIFIER, needsService, signIn, useApp, waitFor } from './fixture.mjs';

// The stored secret as another program sees it; null when there is none.
function keyringSecret() {
  try {
    return execFileSync('secret-tool', ['lookup', 'service', IDENTIFIER, 'account', 'auth_token',
      'target', `auth_token.${IDENTIFIER}`]);
  } catch {
    return null;
  }
}

function filesUnder(folder) {
  let files = [];
  let entries;
  try {
    entries = readdirSync(folder);
  } catch {
    return files;
  }
  for (const name of entries) {
    const path = join(folder, name);
    files = statSync(path).isDirectory() ? files.concat(filesUnder(path)) : files.concat(path);
  }
  return files;
}

// Files under `folders` that hold `text` in UTF-8 or UTF-16.
function filesHolding(folders, text) {
  const forms = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
  return folders.flatMap(filesUnder).filter((file) => {
    const bytes = readFileSync(file);
    return forms.some((form) => bytes.includes(form));
  });
}

describe('session token', () => {
  const app = useApp({ clearToken: true });
  const token = `eyJ.e2e-令牌-${randomBytes(12).toString('hex')}`;
  const marker = `sevaro-local-storage-${randomBytes(8).toString('hex')}`;
  let sessionToken = token;

  test('save, load and clear go through the keyring as UTF-16', async () => {
    assert.deepEqual(await app.host.invoke('clear_token'), { ok: null });
    assert.deepEqual(await app.host.invoke('load_token'), { ok: null });
    assert.deepEqual(await app.host.invoke('clear_token'), { ok: null }, 'clearing nothing succeeds');

    assert.deepEqual(await app.host.invoke('save_token', { token }), { ok: null });
    assert.deepEqual(await app.host.invoke('load_token'), { ok: token });
    assert.deepEqual(keyringSecret(), Buffer.from(token, 'utf16le'));

    const tooLong = await app.host.invoke('save_token', { token: 'x'.repeat(1281) });
    assert.deepEqual(tooLong, { rejected: 'token is longer than 2560 bytes of UTF-16' });
    assert.deepEqual(await app.host.invoke('load_token'), { ok: token }, 'the stored token is kept');
  });

  // The page restores a stored session at start and signs out when the service
  // refuses its token, so what survives a restart must be a real session.
  test('the token and the page storage survive a restart', { skip: needsService }, async () => {
    sessionToken = await signIn();
    assert.deepEqual(await app.host.invoke('save_token', { token: sessionToken }), { ok: null });
    await app.host.execute('localStorage.setItem("sevaro_e2e_marker", arguments[0])', marker);
    // The web view writes its storage out a moment later; the test ends the app
    // harder than a user does, so it waits for that first, as any user would.
    await waitFor('the page storage on disk', () =>
      filesHolding([app.profile.appData, app.profile.appCache], marker).length > 0, 20000);
    await app.restart();

    assert.deepEqual(await app.host.invoke('load_token'), { ok: sessionToken });
    assert.equal(await app.host.execute('return localStorage.getItem("sevaro_e2e_marker")'), marker);
  });

  test('the token never reaches the web view data folders', async () => {
    await app.host.execute('location.reload()');
    await app.host.open();
    await app.restart();  // the web view's storage is written out when the app ends

    const folders = [app.profile.appData, app.profile.appCache];
    assert.ok(filesHolding(folders, marker).length > 0, 'page storage lies in the app data folder');
    for (const secret of new Set([token, sessionToken])) {
      assert.deepEqual(filesHolding(folders, secret), []);
      assert.deepEqual(filesHolding([app.profile.root], secret), []);
    }

    assert.deepEqual(await app.host.invoke('clear_token'), { ok: null });
    assert.equal(keyringSecret(), null);
    assert.deepEqual(await app.host.invoke('load_token'), { ok: null });
  });
});
