import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../testing/fake-host';
import type { FakeNetwork } from '../testing/fake-http';

vi.mock('./feedback', () => ({ toast: { error: vi.fn(), warning: vi.fn() } }));

const handleUnauthorized = vi.fn();

// Each test loads the modules afresh: the client description is kept per run.
async function load() {
  const auth = await import('./auth-api');
  (await import('./http')).setUnauthorizedHandler(handleUnauthorized);
  const info = await import('./client-info');
  const { useUserStore } = await import('./user-store');
  setActivePinia(createPinia());
  return { ...auth, ...info, user: useUserStore() };
}

let net: FakeNetwork;
let host: FakeHost | undefined;

beforeEach(async () => {
  vi.resetModules();
  handleUnauthorized.mockClear();
  localStorage.clear();
  const { installFakeNetwork: install } = await import('../testing/fake-http');
  net = install();
});

afterEach(() => {
  net.restore();
  host?.remove();
  host = undefined;
});

describe('detectSystemVersion', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0', 'Windows 10.0'],
    ['mozilla/5.0 (windows nt 6.1; wow64)', 'Windows 6.1'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15', 'macOS 10.15.7'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'Linux'],
    ['Mozilla/5.0 (X11; FreeBSD amd64)', ''],
    ['', ''],
  ])('%s -> "%s"', async (userAgent, expected) => {
    const { detectSystemVersion } = await load();
    expect(detectSystemVersion(userAgent)).toBe(expected);
  });
});

describe('sign-in body', () => {
  const form = { phone: '13800000001', password: ' pass 1 ', captchaId: 'c-1', captchaCode: '2468' };

  it('sends the form in order, then the client description, asking the host once per run', async () => {
    host = installFakeHost({ 'app.version': () => '0.1.0' });
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Windows NT 10.0; Win64; x64)');
    const { login } = await load();
    net.reply({ status: 200, body: { code: 0, data: { token: 'tk' } } });

    await expect(login(form)).resolves.toEqual({ token: 'tk' });
    await login(form);

    const bodies = net.requests.map((r) => r.data);
    expect(bodies[0]).toBe(
      '{"phone":"13800000001","password":" pass 1 ","captchaId":"c-1","captchaCode":"2468","systemVersion":"Windows 10.0","softwareVersion":"0.1.0"}',
    );
    expect(bodies[1]).toBe(bodies[0]);
    expect(host.calls.filter((c) => c.name === 'app.version')).toHaveLength(1);
  });

  it('leaves out empty descriptions (no host, unknown system)', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('SomeBrowser/1.0');
    const { login, getClientInfo } = await load();
    await login(form);
    expect(JSON.parse(net.requests[0]!.data)).toEqual(form);
    await expect(getClientInfo()).resolves.toEqual({});
  });

  it('sends no bearer header and stays silent', async () => {
    const { login, user } = await load();
    const { toast } = await import('./feedback');
    user.token = 'old-token';
    net.reply({ status: 401, body: { message: '密码错误' } });
    await expect(login(form)).rejects.toMatchObject({ message: '密码错误', status: 401 });
    expect(net.requests[0]!.headers.get('Authorization')).toBeUndefined();
    expect(toast.error).not.toHaveBeenCalled();
    expect(handleUnauthorized).not.toHaveBeenCalled();
  });
});

describe('account calls', () => {
  it.each([
    ['a full answer', { captchaId: 'id-1', captchaBase64: 'data:image/png;base64,AAA' }, { captchaId: 'id-1', imageUrl: 'data:image/png;base64,AAA' }],
    ['no picture', { captchaId: 'id-2' }, { captchaId: 'id-2', imageUrl: '' }],
    ['a numeric id, kept a number', { captchaId: 4711, captchaBase64: 'data:,' }, { captchaId: 4711, imageUrl: 'data:,' }],
    ['an id of zero', { captchaId: 0, captchaBase64: 'data:,' }, { captchaId: 0, imageUrl: 'data:,' }],
    ['an id that is neither number nor text', { captchaId: { n: 1 }, captchaBase64: 'data:,' }, { captchaId: '', imageUrl: 'data:,' }],
    ['no data', null, { captchaId: '', imageUrl: '' }],
  ])('getCaptcha maps %s', async (_name, data, expected) => {
    const { getCaptcha } = await load();
    net.reply({ status: 200, body: { code: 0, data } });
    await expect(getCaptcha()).resolves.toEqual(expected);
    expect(net.requests[0]).toMatchObject({ method: 'get', url: '/desktop/auth/captcha' });
  });

  it.each([
    ['its own token', 'tok-9', 'Bearer tok-9'],
    ['no token', '', undefined],
  ])('logout after the session was cleared carries %s', async (_name, token, header) => {
    const { logout, user } = await load();
    user.token = '';
    await logout(token);
    expect(net.requests[0]).toMatchObject({ method: 'post', url: '/desktop/auth/logout', data: undefined });
    expect(net.requests[0]!.headers.get('Authorization')).toBe(header);
  });

  it('updateRealName sends only the new name', async () => {
    const { updateRealName, user } = await load();
    user.token = 'tk';
    await updateRealName('张三');
    expect(net.requests[0]).toMatchObject({ method: 'put', url: '/desktop/auth/me/real-name', data: '{"realName":"张三"}' });
    expect(net.requests[0]!.headers.get('Authorization')).toBe('Bearer tk');
  });
});
