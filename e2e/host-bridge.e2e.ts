// The page inside a stand-in of the desktop host's bridge: which host calls it
// makes, in which order, and what it keeps out of browser storage.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { launchBrowser, openPage, UI_ORIGIN } from './support/browser';
import { loginPage } from './support/login-page';
import { ACCOUNTS, service } from './support/service';

interface HostCall {
  name: string;
  args?: Record<string, unknown>;
  masked: boolean;
}

let browser: Browser;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(() => browser?.close());

beforeEach(async () => {
  await service.reset();
  ({ context, page } = await openPage(browser));
  await context.addInitScript(() => {
    const calls: unknown[] = [];
    let token: string | null = sessionStorage.getItem('fake-host-token');
    (window as unknown as { __hostCalls: unknown[] }).__hostCalls = calls;
    (window as unknown as { __SEVARO_HOST__: unknown }).__SEVARO_HOST__ = {
      invoke: async (name: string, args?: Record<string, unknown>) => {
        calls.push({ name, args, masked: document.querySelector('.app-switching-mask') !== null });
        switch (name) {
          case 'load_token':
            return token;
          case 'save_token':
            token = String(args?.token);
            sessionStorage.setItem('fake-host-token', token);
            return null;
          case 'clear_token':
            token = null;
            sessionStorage.removeItem('fake-host-token');
            return null;
          case 'app.version':
            return '0.1.0';
          default:
            return null;
        }
      },
      listen: async () => async () => {},
      emit: async () => {},
    };
  });
});
afterEach(() => context?.close());

const hostCalls = () => page.evaluate(() => (window as unknown as { __hostCalls: HostCall[] }).__hostCalls);
const LOGIN = { width: 900, height: 580, minWidth: 900, minHeight: 580, maxWidth: 900, maxHeight: 580 };
const HOME = { width: 1200, height: 800, minWidth: 1200, minHeight: 680, maxWidth: null, maxHeight: null };

describe('inside the desktop host', () => {
  it('restores the token, sizes the window for the first page and only then shows it', async () => {
    await loginPage(page).open('/');
    await expect.poll(async () => (await hostCalls()).map((c) => c.name)).toContain('window.show');
    const calls = await hostCalls();
    expect(calls[0]?.name).toBe('load_token');
    expect(calls.at(-1)?.name).toBe('window.show');
    expect(calls.filter((c) => c.name === 'apply_window_layout').map((c) => c.args)).toEqual([LOGIN]);
  });

  it('signs in behind the mask, keeps the token out of browser storage and reopens the desk', async () => {
    const login = loginPage(page);
    await login.open('/');
    await login.signIn(ACCOUNTS.twoStores);
    await page.waitForURL(`${UI_ORIGIN}/`);
    await page.locator('.home-page').waitFor();

    const calls = await hostCalls();
    const names = calls.map((c) => c.name);
    expect(names).toContain('app.version');
    expect(calls.find((c) => c.name === 'save_token')?.args?.token).toEqual(expect.any(String));
    // One layout per page: the desk's, behind the mask, and none when the desk's own navigation follows.
    expect(calls.filter((c) => c.name === 'apply_window_layout')).toEqual([
      { name: 'apply_window_layout', args: LOGIN, masked: false },
      { name: 'apply_window_layout', args: HOME, masked: true },
    ]);
    expect(await page.locator('.app-switching-mask').count()).toBe(0);
    const stored = await page.evaluate(() => ({ ...localStorage }));
    expect(JSON.stringify(stored)).not.toContain(calls.find((c) => c.name === 'save_token')?.args?.token as string);

    await page.reload();
    await page.locator('.home-page').waitFor();
    const again = await hostCalls();
    expect(again[0]?.name).toBe('load_token');
    expect(again.at(-1)).toMatchObject({ name: 'window.show' });
    expect(again.filter((c) => c.name === 'apply_window_layout').map((c) => c.args)).toEqual([HOME]);
  });
});
