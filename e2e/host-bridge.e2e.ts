// The page inside a stand-in of the desktop host's bridge: which host calls it
// makes, in which order, and what it keeps out of browser storage.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { UI_ORIGIN } from './support/browser';
import { useBrowserPerTest } from './support/lifecycle';
import { loginPage, toastTexts } from './support/login-page';
import { ACCOUNTS } from './support/service';

interface HostCall {
  name: string;
  args?: Record<string, unknown>;
  masked: boolean;
}

let page: Page;

useBrowserPerTest(async (opened, context) => {
  page = opened;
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
            if ((window as unknown as { __noKeyring?: boolean }).__noKeyring) throw 'no secret service';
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

  it('shows the window with a clear error when the first page cannot load, and retry opens it', async () => {
    const login = loginPage(page);
    await login.open('/');
    await login.signIn(ACCOUNTS.twoStores);
    await page.locator('.home-page').waitFor();

    const desk = '**/assets/Home-*.js';
    await page.route(desk, (route) => route.abort());
    await page.reload();
    const failure = page.locator('.start-failure');
    await failure.waitFor();
    expect(await failure.locator('h1').innerText()).toBe('页面加载失败');
    expect(await failure.getByRole('button').allInnerTexts()).toEqual(['重试', '退出']);
    await expect.poll(async () => (await hostCalls()).map((c) => c.name)).toContain('window.show');

    await page.unroute(desk);
    await failure.getByRole('button', { name: '重试' }).click();
    await page.locator('.home-page').waitFor();
    expect(await page.locator('.start-failure').count()).toBe(0);
    await expect.poll(async () => (await hostCalls()).at(-1)?.name).toBe('window.show');
  });

  it('where no credential store works, signs in and says once that it will not be remembered', async () => {
    const login = loginPage(page);
    await login.open('/');
    await page.evaluate(() => void ((window as unknown as { __noKeyring: boolean }).__noKeyring = true));
    await login.signIn(ACCOUNTS.twoStores);
    await page.locator('.home-page').waitFor();
    const notice = '这台电脑无法记住登录状态，下次打开软件时需要重新登录。';
    await expect.poll(() => toastTexts(page)).toContain(notice);
    expect((await toastTexts(page)).filter((t) => t === notice)).toHaveLength(1);
  });
});

