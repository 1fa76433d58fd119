import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';
import { getCaptcha, login } from '../core/auth-api';
import type { LoginResult } from '../core/types';
import Login from './Login.vue';

vi.mock('../core/auth-api', () => ({ getCaptcha: vi.fn(), login: vi.fn() }));
vi.mock('../core/feedback', () => ({ toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }));
vi.mock('../core/layout-switch', () => ({ useWindowLayouts: () => ({ switchLayout: vi.fn(async () => {}) }) }));

async function mountLogin() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/login', component: Login }, { path: '/', component: { render: () => null } }],
  });
  await router.push('/login?redirect=/');
  const page = mount(Login, { global: { plugins: [router] }, attachTo: document.body });
  await flushPromises();
  return page;
}

beforeEach(() => {
  localStorage.clear();
  setActivePinia(createPinia());
  vi.mocked(getCaptcha).mockReset().mockResolvedValue({ captchaId: 'c1', imageUrl: 'data:image/png;base64,AA' });
  vi.mocked(login).mockReset();
});

describe('Login page', () => {
  it('loads a captcha when it opens and marks the title strip as the drag region', async () => {
    const page = await mountLogin();
    expect(getCaptcha).toHaveBeenCalledTimes(1);
    expect(page.find('img.captcha-img').attributes('src')).toBe('data:image/png;base64,AA');
    expect(page.find('.title-bar').attributes('data-drag-region')).toBe('');
    expect(page.find('.win-close').attributes('data-drag-region')).toBe('false');
    page.unmount();
  });

  it.each(['请输入手机号', '请输入密码', '请输入验证码'])('Enter in "%s" submits once; the button shows the sign-in running', async (placeholder) => {
    let finish!: (r: LoginResult) => void;
    vi.mocked(login).mockReturnValue(new Promise((r) => (finish = r)));
    const page = await mountLogin();
    const inputs = page.findAll('input');
    await inputs[0]!.setValue('13800000001');
    await inputs[1]!.setValue('demo123456');
    await inputs[2]!.setValue('2468');

    const input = page.find(`input[placeholder="${placeholder}"]`);
    await input.trigger('keydown', { key: 'Enter' });
    await input.trigger('keydown', { key: 'Enter' });
    await flushPromises();

    const button = page.find('button.login-btn');
    expect(login).toHaveBeenCalledTimes(1);
    expect(button.text()).toBe('登录中...');
    expect(button.attributes('disabled')).toBeDefined();

    finish({ token: '' });
    await flushPromises();
    expect(button.text()).toBe('登 录');
    expect(button.attributes('disabled')).toBeUndefined();
    page.unmount();
  });

  it('the phone field offers a clear button once it holds text, which empties it', async () => {
    const page = await mountLogin();
    const phone = page.find('input[placeholder="请输入手机号"]');
    expect(page.find('.input-clear').exists()).toBe(false);
    await phone.setValue('13800000001');
    await page.find('.input-clear').trigger('click');
    expect((phone.element as HTMLInputElement).value).toBe('');
    expect(page.find('.input-clear').exists()).toBe(false);
    page.unmount();
  });

  it('the eye shows and hides the password at each click, keeping what was typed', async () => {
    const page = await mountLogin();
    const password = page.find('input[placeholder="请输入密码"]');
    await password.setValue(' demo123456');
    const eye = page.find('.input-eye');
    const seen: string[] = [];
    for (let click = 0; click < 3; click++) {
      seen.push(password.attributes('type')!);
      await eye.trigger('click');
    }
    expect(seen).toEqual(['password', 'text', 'password']);
    expect((password.element as HTMLInputElement).value).toBe(' demo123456');
    page.unmount();
  });
});
