import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { UI_ORIGIN } from './support/browser';
import { OUTPUT, useBrowserPerTest } from './support/lifecycle';
import { loginPage, pathOf, toastTexts } from './support/login-page';
import { ACCOUNTS, service } from './support/service';
const NO_STORE = '您还没有创建餐厅，请先在移动端创建餐厅后再登录';

let page: Page;

useBrowserPerTest((opened) => {
  page = opened;
});

const storage = (key: string) => page.evaluate((k) => localStorage.getItem(k), key);

/** A real captcha picture of the service, for answers that replace its id. */
async function captchaPicture(): Promise<string> {
  const answer = (await (await service.api('GET', '/desktop/auth/captcha')).json()) as { data: { captchaBase64: string } };
  return answer.data.captchaBase64;
}

async function signInToDesk(phone: string = ACCOUNTS.twoStores) {
  const login = loginPage(page);
  await login.open();
  await login.signIn(phone);
  await page.waitForURL(`${UI_ORIGIN}/`);
  await page.locator('.home-page').waitFor();
}

describe('sign-in page', () => {
  it('opens on /login with redirect "/" and shows a captcha', async () => {
    const login = loginPage(page);
    await login.open('/');
    expect(pathOf(page)).toEqual({ path: '/login', query: { redirect: '/' } });
    await login.captchaImage.waitFor();
    expect(await login.captchaImage.getAttribute('src')).toMatch(/^data:image\//);
    expect(await page.title()).toBe('Sevaro-座位预定管理系统');
  });

  it('looks like the design at 900 x 580', async () => {
    await loginPage(page).open('/');
    await loginPage(page).captchaImage.waitFor();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: `${OUTPUT}login.png` });
    const box = await page.locator('.brand-panel').boundingBox();
    expect(box?.width).toBeCloseTo(468, 0);
    const title = page.locator('.title-bar');
    expect(await title.getAttribute('data-drag-region')).toBe('');
    expect(await page.locator('.win-close').getAttribute('data-drag-region')).toBe('false');
  });

  it.each([
    [{}, '请输入手机号'],
    [{ phone: '13800000001' }, '请输入密码'],
    [{ phone: '13800000001', password: '12345' }, '密码长度至少为 6 个字符'],
    [{ phone: '13800000001', password: 'demo123456' }, '请输入验证码'],
  ])('warns about %j with "%s"', async (fields, warning) => {
    const login = loginPage(page);
    await login.open('/login');
    await login.captchaImage.waitFor();
    if ('phone' in fields) await login.phone.fill(fields.phone);
    if ('password' in fields) await login.password.fill(fields.password);
    await login.submit.click();
    await expect.poll(() => toastTexts(page)).toEqual([warning]);
  });

  it('shows the retry box and a toast when the captcha cannot load, and recovers on click', async () => {
    await service.inject({ path: '/api/v1/desktop/auth/captcha', method: 'GET', status: 500, times: 1 });
    const login = loginPage(page);
    await login.open('/login');
    await expect.poll(() => toastTexts(page)).toContain('验证码加载失败，点击图片重试');
    expect(await login.captchaRetry.innerText()).toBe('点击重试');

    await login.captchaRetry.click();
    await login.captchaImage.waitFor();
  });

  it('replaces the captcha after a wrong captcha and shows the service message', async () => {
    const login = loginPage(page);
    await login.open('/login');
    await login.captchaImage.waitFor();
    const first = await login.captchaImage.getAttribute('src');
    await login.signIn(ACCOUNTS.twoStores, undefined, '0000');
    await expect.poll(() => toastTexts(page)).toHaveLength(1);
    await expect.poll(() => login.captchaImage.getAttribute('src')).not.toBe(first);
    expect(await login.captcha.inputValue()).toBe('');
    expect(pathOf(page).path).toBe('/login');
  });

  it('sends a numeric captcha id back as the number the service gave', async () => {
    await service.inject({
      path: '/api/v1/desktop/auth/captcha',
      method: 'GET',
      status: 200,
      body: { code: 0, data: { captchaId: 4711, captchaBase64: await captchaPicture() } },
    });
    await service.inject({ path: '/api/v1/desktop/auth/login', method: 'POST', code: 1003, message: '验证码错误' });
    const sent = page.waitForRequest((r) => r.url().endsWith('/desktop/auth/login') && r.method() === 'POST');
    await loginPage(page).open('/login');
    await loginPage(page).signIn(ACCOUNTS.twoStores);
    expect((await sent).postDataJSON()).toMatchObject({ captchaId: 4711 });
    await expect.poll(() => toastTexts(page)).toEqual(['验证码错误']);
  });

  it('opens without the widget set, and its error toast still shows when the set comes late', async () => {
    const widgets: string[] = [];
    page.on('request', (r) => void (/feedback-widgets-.*\.js$/.test(r.url()) && widgets.push(r.url())));
    await page.route('**/assets/feedback-widgets-*.js', async (route) => {
      await new Promise((r) => setTimeout(r, 1500));
      await route.continue();
    });
    const login = loginPage(page);
    await login.open('/login');
    await login.captchaImage.waitFor();
    expect(widgets).toEqual([]);

    await login.signIn(ACCOUNTS.twoStores, undefined, '0000');
    await expect.poll(() => toastTexts(page), { timeout: 10_000 }).toEqual(['验证码错误，请重新输入']);
    expect(widgets).toHaveLength(1);
  });

  it('signs in to the desk, and a reload keeps the session', async () => {
    await signInToDesk();
    await expect.poll(() => toastTexts(page)).toContain('登录成功');
    expect(await storage('sevaro_desk_token_dev')).toBeTruthy();
    const record = JSON.parse((await storage('sevaro_desk_auth')) ?? '{}');
    expect(record).not.toHaveProperty('token');
    expect(record.restaurants.length).toBe(2);

    await page.reload();
    await page.locator('.home-page').waitFor();
    expect(pathOf(page).path).toBe('/');
  });

  it('remembers the phone number once the session is gone', async () => {
    await signInToDesk(ACCOUNTS.oneStore);
    await page.evaluate(() => localStorage.removeItem('sevaro_desk_token_dev'));
    await page.reload();
    await page.waitForURL(/\/login/);
    expect(await loginPage(page).phone.inputValue()).toBe(ACCOUNTS.oneStore);
  });

  it('Enter pressed twice in the captcha field sends one sign-in', async () => {
    const login = loginPage(page);
    await login.open('/');
    await login.captchaImage.waitFor();
    let signIns = 0;
    page.on('request', (r) => void (r.url().endsWith('/desktop/auth/login') && r.method() === 'POST' && signIns++));
    await login.phone.fill(ACCOUNTS.twoStores);
    await login.password.fill('demo123456');
    await login.captcha.fill('2468');
    await login.captcha.press('Enter');
    await login.captcha.press('Enter');
    await page.waitForURL(`${UI_ORIGIN}/`);
    expect(signIns).toBe(1);
  });

  it('reports a sign-in that gets no answer within 15 s as a time-out', async () => {
    const login = loginPage(page);
    await login.open('/login');
    await service.inject({ path: '/api/v1/desktop/auth/login', method: 'POST', delayMs: 16_000, times: 1 });
    await login.signIn(ACCOUNTS.twoStores);
    expect(await login.submit.innerText()).toBe('登录中...');
    await expect.poll(() => toastTexts(page), { timeout: 20_000 }).toEqual(['请求超时，请稍后重试']);
    expect(await login.submit.innerText()).toBe('登 录');
    expect(pathOf(page).path).toBe('/login');
  });

  it('refuses an account without stores and stays on the sign-in page', async () => {
    const login = loginPage(page);
    await login.open('/');
    await login.signIn(ACCOUNTS.noStore);
    await expect.poll(() => toastTexts(page)).toEqual([NO_STORE]);
    expect(pathOf(page).path).toBe('/login');
    expect(await storage('sevaro_desk_token_dev')).toBeNull();
  });

  it('returns to sign-in with one warning when the session expired on the desk', async () => {
    await signInToDesk();
    const token = await storage('sevaro_desk_token_dev');
    expect((await service.api('POST', '/desktop/auth/logout', token!)).ok).toBe(true);
    // An old profile makes the desk ask the service again on the next start.
    await page.evaluate(() => {
      const record = JSON.parse(localStorage.getItem('sevaro_desk_auth') ?? '{}');
      localStorage.setItem('sevaro_desk_auth', JSON.stringify({ ...record, syncedAt: Date.now() - 31 * 60_000 }));
    });
    await page.reload();
    await page.waitForURL(/\/login/);
    await expect.poll(() => toastTexts(page)).toHaveLength(1);
    await page.waitForTimeout(1500);
    expect(await toastTexts(page)).toHaveLength(1);
    expect(await storage('sevaro_desk_token_dev')).toBeNull();
  });

  it('the expired-session warning carries the service message', async () => {
    await signInToDesk();
    await service.inject({ path: '/api/v1/desktop/auth/me', method: 'GET', status: 401, body: { message: '登录已过期' } });
    await page.evaluate(() => {
      const record = JSON.parse(localStorage.getItem('sevaro_desk_auth') ?? '{}');
      localStorage.setItem('sevaro_desk_auth', JSON.stringify({ ...record, syncedAt: 0 }));
    });
    await page.goto(`${UI_ORIGIN}/?date=2026-12-13`);
    await page.waitForURL(/\/login/);
    await expect.poll(() => toastTexts(page)).toEqual(['登录已过期']);
    await page.waitForTimeout(1500);
    expect(await toastTexts(page)).toEqual(['登录已过期']);
  });

  it('reloads on /login', async () => {
    const login = loginPage(page);
    await login.open('/login');
    await page.reload();
    await login.submit.waitFor();
    expect(pathOf(page).path).toBe('/login');
  });
});
