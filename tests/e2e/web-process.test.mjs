// A web process that dies (crash, out of memory, killed) must not leave a blank
// window: the host loads the page again in a new one and says so. The driver's
// session ends with the old web process, so the new page is seen through what it
// asks the service: the sign-in page fetches a captcha as soon as it runs.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { isRunning, serviceUrl, useApp, waitFor } from './fixture.mjs';

const serviceLog = process.env.SEVARO_SERVICE_LOG;

function captchaRequests() {
  return readFileSync(serviceLog, 'utf8').split('\n').filter((line) => line.includes('/auth/captcha')).length;
}

describe('web process', () => {
  const app = useApp();

  test('a killed web process is replaced and the page loaded again', {
    skip: !(serviceUrl && serviceLog) && 'the reference service is not running',
  }, async () => {
    await waitFor('the sign-in page', () => captchaRequests() > 0);
    const before = captchaRequests();
    const first = app.host.webProcessPid();
    assert.ok(first, 'the app runs a web process');
    const appPid = app.host.appPid();

    process.kill(first, 'SIGKILL');

    await waitFor('a new web process', () => {
      const pid = app.host.webProcessPid();
      return pid && pid !== first;
    });
    await waitFor('the page loaded again', () => captchaRequests() > before);
    assert.ok(isRunning(appPid), 'the app runs on');
    assert.match(app.host.log, /the web process ended unexpectedly; reloading the page/);
  });
});
