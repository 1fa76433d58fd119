// What a person sees and does on the sign-in page.
import type { Page } from 'playwright-core';
import { UI_ORIGIN } from './browser';
import { CAPTCHA, DEMO_PASSWORD } from './service';

export const loginPage = (page: Page) => ({
  phone: page.getByPlaceholder('请输入手机号'),
  password: page.getByPlaceholder('请输入密码'),
  captcha: page.getByPlaceholder('请输入验证码'),
  captchaImage: page.locator('.captcha-img'),
  captchaRetry: page.locator('.captcha-loading'),
  submit: page.locator('.login-btn'),

  async open(path = '/') {
    await page.goto(`${UI_ORIGIN}${path}`);
    await page.locator('.login-btn').waitFor();
  },

  async signIn(phone: string, password = DEMO_PASSWORD, captcha = CAPTCHA) {
    await page.locator('.captcha-img').waitFor();
    await page.getByPlaceholder('请输入手机号').fill(phone);
    await page.getByPlaceholder('请输入密码').fill(password);
    await page.getByPlaceholder('请输入验证码').fill(captcha);
    await page.locator('.login-btn').click();
  },
});

/** Texts of the toasts on screen, in order. */
export function toastTexts(page: Page): Promise<string[]> {
  return page.locator('.n-message__content').allInnerTexts();
}

export function pathOf(page: Page): { path: string; query: Record<string, string> } {
  const url = new URL(page.url());
  return { path: url.pathname, query: Object.fromEntries(url.searchParams) };
}
