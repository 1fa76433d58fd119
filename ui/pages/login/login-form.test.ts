import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../core/api-error';
import { getCaptcha, login } from '../../core/auth-api';
import { toast } from '../../core/feedback';
import { REMEMBERED_PHONE_KEY } from '../../core/storage-keys';
import type { LoginResult } from '../../core/types';
import { useUserStore } from '../../core/user-store';
import { createLoginForm, redirectTarget, validateLoginForm, type LoginFields } from './login-form';

vi.mock('../../core/auth-api', () => ({ getCaptcha: vi.fn(), login: vi.fn() }));
vi.mock('../../core/feedback', () => ({ toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }));

const switchLayout = vi.fn(async () => {});
const form = (readRedirect: () => unknown) => createLoginForm({ readRedirect, switchLayout });

const CAPTCHA = { captchaId: 'cap-1', imageUrl: 'data:image/png;base64,AAAA' };
const STORES = [{ id: 1, name: '一号店' }];
const OK: LoginResult = { token: 'tk', user: { realName: '店长' }, restaurants: STORES, defaultRestaurantId: 1 };

beforeEach(() => {
  localStorage.clear();
  setActivePinia(createPinia());
  vi.mocked(getCaptcha).mockReset().mockResolvedValue(CAPTCHA);
  vi.mocked(login).mockReset().mockResolvedValue(OK);
  switchLayout.mockClear();
  for (const fn of Object.values(toast)) vi.mocked(fn).mockClear();
});

async function readyForm(redirect: unknown = '/', fields: Partial<LoginFields> = {}) {
  const page = form(() => redirect);
  await page.loadCaptcha();
  Object.assign(page.fields, { phone: '13800000001', password: 'demo123456', captcha: '2468', ...fields });
  return page;
}

describe('validateLoginForm', () => {
  const valid: LoginFields = { phone: '13800000001', password: 'demo123456', captcha: '2468' };
  it.each<[string, Partial<LoginFields>, string | number, string | null]>([
    ['all filled in', {}, 'cap', null],
    ['blank phone', { phone: '   ' }, 'cap', '请输入手机号'],
    ['phone is checked before password', { phone: '', password: '' }, 'cap', '请输入手机号'],
    ['six blanks as password', { password: '      ' }, 'cap', '请输入密码'],
    ['five characters', { password: 'abcde' }, 'cap', '密码长度至少为 6 个字符'],
    ['short password with blanks around counts as typed', { password: ' abcd ' }, 'cap', null],
    ['blank captcha', { captcha: ' ' }, 'cap', '请输入验证码'],
    ['captcha text is checked before the captcha id', { captcha: '' }, '', '请输入验证码'],
    ['no captcha loaded', {}, '', '验证码未加载，请点击图片刷新'],
    ['a numeric captcha id', {}, 4711, null],
    ['a captcha id of zero', {}, 0, null],
  ])('%s', (_name, change, captchaId, expected) => {
    expect(validateLoginForm({ ...valid, ...change }, captchaId)).toBe(expected);
  });
});

describe('captcha', () => {
  it('shows a loaded captcha and empties the captcha field', async () => {
    const page = form(() => undefined);
    page.fields.captcha = 'old';
    await page.loadCaptcha();
    expect([page.captchaId.value, page.captchaImage.value, page.fields.captcha]).toEqual(['cap-1', CAPTCHA.imageUrl, '']);
    expect(page.captchaLoading.value).toBe(false);
  });

  it('ignores a second fetch while one runs', async () => {
    const page = form(() => undefined);
    await Promise.all([page.loadCaptcha(), page.loadCaptcha()]);
    expect(getCaptcha).toHaveBeenCalledTimes(1);
  });

  it('with the captcha service down, shows the retry box and refuses to submit', async () => {
    vi.mocked(getCaptcha).mockRejectedValue(new ApiError('网络异常，请检查网络后重试'));
    const page = await readyForm();
    expect([page.captchaId.value, page.captchaImage.value]).toEqual(['', '']);
    expect(toast.error).toHaveBeenCalledExactlyOnceWith('验证码加载失败，点击图片重试');

    await page.submitLogin();
    expect(toast.warning).toHaveBeenCalledExactlyOnceWith('验证码未加载，请点击图片刷新');
    expect(login).not.toHaveBeenCalled();
  });
});

describe('submitLogin', () => {
  it('signs in with trimmed phone and captcha, the password as typed', async () => {
    const page = await readyForm('/', { phone: ' 13800000001 ', password: ' demo12 ', captcha: ' 2468 ' });
    await page.submitLogin();
    expect(login).toHaveBeenCalledExactlyOnceWith({
      phone: '13800000001',
      password: ' demo12 ',
      captchaId: 'cap-1',
      captchaCode: '2468',
    });
    const user = useUserStore();
    expect(user.token).toBe('tk');
    expect(user.restaurant).toEqual(STORES[0]);
    expect(localStorage.getItem(REMEMBERED_PHONE_KEY)).toBe('13800000001');
    expect(switchLayout).toHaveBeenCalledExactlyOnceWith('home', '/');
    expect(toast.success).toHaveBeenCalledExactlyOnceWith('登录成功');
    expect(page.submitting.value).toBe(false);
  });

  it('sends a numeric captcha id back as the number it came as', async () => {
    vi.mocked(getCaptcha).mockResolvedValue({ captchaId: 4711, imageUrl: CAPTCHA.imageUrl });
    const page = await readyForm();
    await page.submitLogin();
    expect(toast.warning).not.toHaveBeenCalled();
    expect(login).toHaveBeenCalledExactlyOnceWith(expect.objectContaining({ captchaId: 4711 }));
  });

  it('sends one sign-in for two quick presses of Enter', async () => {
    const page = await readyForm();
    let finish!: (v: LoginResult) => void;
    vi.mocked(login).mockReturnValueOnce(new Promise((r) => (finish = r)));
    const first = page.submitLogin();
    expect(page.submitting.value).toBe(true);
    const second = page.submitLogin();
    finish(OK);
    await Promise.all([first, second]);
    expect(login).toHaveBeenCalledTimes(1);
    expect(toast.warning).not.toHaveBeenCalled();
  });

  it('stops at the first failing check with its warning', async () => {
    const page = await readyForm('/', { phone: '', password: '123' });
    await page.submitLogin();
    expect(toast.warning).toHaveBeenCalledExactlyOnceWith('请输入手机号');
    expect(login).not.toHaveBeenCalled();
    expect(page.submitting.value).toBe(false);
  });

  it.each<[string, LoginResult | Error, 'error' | 'warning', string]>([
    ['an answer without a token', { token: '', restaurants: STORES }, 'error', '登录失败：接口未返回 token'],
    ['an account without stores', { token: 'tk', restaurants: [] }, 'warning', '您还没有创建餐厅，请先在移动端创建餐厅后再登录'],
    ['an account whose stores are missing', { token: 'tk' }, 'warning', '您还没有创建餐厅，请先在移动端创建餐厅后再登录'],
    ['a service failure', new ApiError('验证码错误', 1003, 200), 'error', '验证码错误'],
    ['a failure without a message', new ApiError(''), 'error', '登录失败'],
  ])('%s: one toast, a new captcha, nothing stored', async (_name, outcome, kind, text) => {
    if (outcome instanceof Error) vi.mocked(login).mockRejectedValueOnce(outcome);
    else vi.mocked(login).mockResolvedValueOnce(outcome);
    const page = await readyForm();
    vi.mocked(getCaptcha).mockResolvedValueOnce({ captchaId: 'cap-2', imageUrl: 'data:,' });

    await page.submitLogin();

    expect(toast[kind]).toHaveBeenCalledExactlyOnceWith(text);
    await vi.waitFor(() => expect(page.captchaId.value).toBe('cap-2'));
    expect(page.fields.captcha).toBe('');
    expect(page.fields.password).toBe('demo123456');
    expect(useUserStore().token).toBe('');
    expect(localStorage.getItem(REMEMBERED_PHONE_KEY)).toBeNull();
    expect(switchLayout).not.toHaveBeenCalled();
    expect(page.submitting.value).toBe(false);
  });

  it('remembers the phone for the next start', async () => {
    const page = await readyForm('/', { phone: '13800000002 ' });
    await page.submitLogin();
    useUserStore().logout();
    expect(form(() => undefined).fields.phone).toBe('13800000002');
  });
});

describe('redirectTarget', () => {
  it.each<[unknown, string]>([
    ['/', '/'],
    [undefined, '/'],
    ['/?date=2026-12-13', '/?date=2026-12-13'],
    ['//elsewhere.example/x', '/'],
    ['https://elsewhere.example/', '/'],
    [['/a', '/b'], '/'],
  ])('%j leads to %s', (redirect, expected) => {
    expect(redirectTarget(redirect)).toBe(expected);
  });
});
