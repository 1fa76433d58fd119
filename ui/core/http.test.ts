import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeNetwork, type FakeNetwork, type FakeReply } from '../testing/fake-http';
import { ApiError } from './api-error';
import { connection } from './connection';
import { toast } from './feedback';
import { http, setUnauthorizedHandler, type RequestOptions } from './http';
import { useUserStore } from './user-store';

vi.mock('./feedback', () => ({ toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }));

const handleUnauthorized = vi.fn();
setUnauthorizedHandler(handleUnauthorized);

let net: FakeNetwork;

beforeEach(() => {
  localStorage.clear();
  setActivePinia(createPinia());
  net = installFakeNetwork();
  vi.mocked(toast.error).mockClear();
  handleUnauthorized.mockClear();
});

afterEach(() => net.restore());

describe('successful answers', () => {
  it.each<[string, FakeReply, unknown]>([
    ['envelope code 0 yields data', { status: 200, body: { code: 0, message: 'ok', data: { id: 7 } } }, { id: 7 }],
    ['numeric-string code "200" yields a list', { status: 200, body: { code: '200', data: [1, 2] } }, [1, 2]],
    ['envelope without data yields the whole body', { status: 200, body: { code: 0, message: 'ok' } }, { code: 0, message: 'ok' }],
    ['data null yields null', { status: 200, body: { code: 0, data: null } }, null],
    ['a bare list is returned unchanged', { status: 201, body: [{ a: 1 }] }, [{ a: 1 }]],
    ['an object without code is returned unchanged', { status: 200, body: { list: [] } }, { list: [] }],
    ['a text body is returned as text', { status: 200, body: 'plain words' }, 'plain words'],
  ])('%s', async (_name, reply, expected) => {
    net.reply(reply);
    await expect(http.get('/x')).resolves.toEqual(expected);
    expect(toast.error).not.toHaveBeenCalled();
  });

  it('hands back the whole response for a binary body', async () => {
    net.reply({ status: 200, body: { code: 1001 } });
    const response = (await http.get('/file', { responseType: 'blob' })) as { status: number };
    expect(response.status).toBe(200);
  });
});

interface FailureCase {
  name: string;
  reply: FakeReply;
  options?: RequestOptions;
  message: string;
  code: number | string;
  status: number;
  data?: unknown;
  toast: boolean;
  signOut: boolean;
}

const failures: FailureCase[] = [
  { name: 'envelope failure with msg', reply: { status: 200, body: { code: 1001, msg: 'x' } }, message: 'x', code: 1001, status: 200, toast: true, signOut: false },
  { name: 'envelope failure, silent', reply: { status: 200, body: { code: 1001, msg: 'x' } }, options: { silent: true }, message: 'x', code: 1001, status: 200, toast: false, signOut: false },
  { name: 'envelope failure prefers message over msg', reply: { status: 200, body: { code: 5, message: 'm', msg: 'n', data: { f: 1 } } }, message: 'm', code: 5, status: 200, data: { f: 1 }, toast: true, signOut: false },
  { name: 'envelope failure without text', reply: { status: 200, body: { code: '1002' } }, message: '请求失败', code: 1002, status: 200, toast: true, signOut: false },
  { name: 'envelope code that is not a number', reply: { status: 200, body: { code: 'oops', message: 'bad' } }, message: 'bad', code: 'oops', status: 200, toast: true, signOut: false },
  { name: 'envelope code 401 signs out', reply: { status: 200, body: { code: 401, message: '会话过期' } }, message: '会话过期', code: 401, status: 401, toast: false, signOut: true },
  { name: 'envelope code 401 ignores skipAuthRedirect', reply: { status: 200, body: { code: 401 } }, options: { skipAuthRedirect: true, silent: true }, message: '请求失败', code: 401, status: 401, toast: false, signOut: true },
  { name: '500 with a text body shows the text', reply: { status: 500, body: 'database down' }, message: 'database down', code: 500, status: 500, toast: true, signOut: false },
  { name: '500 with an empty body', reply: { status: 500, body: '' }, message: '服务器内部错误', code: 500, status: 500, toast: true, signOut: false },
  { name: '418 with an empty body', reply: { status: 418, body: '' }, message: '请求失败（418）', code: 418, status: 418, toast: true, signOut: false },
  { name: '400 with an error envelope', reply: { status: 400, body: { code: 4001, message: '手机号格式错误', data: { field: 'phone' } } }, message: '手机号格式错误', code: 4001, status: 400, data: { field: 'phone' }, toast: true, signOut: false },
  { name: '403 with msg only', reply: { status: 403, body: { msg: '无权操作' } }, message: '无权操作', code: 403, status: 403, toast: true, signOut: false },
  { name: '404 from the table', reply: { status: 404, body: {} }, message: '接口不存在', code: 404, status: 404, toast: true, signOut: false },
  { name: 'HTTP 401 signs out', reply: { status: 401, body: '' }, message: '登录状态已失效，请重新登录', code: 401, status: 401, toast: false, signOut: true },
  { name: 'HTTP 401 with skipAuthRedirect only fails', reply: { status: 401, body: { code: 40101, message: '密码错误' } }, options: { skipAuthRedirect: true }, message: '密码错误', code: 40101, status: 401, toast: true, signOut: false },
  { name: 'time-out', reply: { fault: 'timeout' }, message: '请求超时，请稍后重试', code: 0, status: 0, toast: true, signOut: false },
  { name: 'aborted by the web view', reply: { fault: 'webview-abort' }, message: '请求超时，请稍后重试', code: 0, status: 0, toast: true, signOut: false },
  { name: 'no response', reply: { fault: 'network' }, message: '网络异常，请检查网络后重试', code: 0, status: 0, toast: true, signOut: false },
  { name: 'abandoned through its signal', reply: { fault: 'cancelled' }, options: { silent: true }, message: '网络异常，请检查网络后重试', code: 0, status: 0, toast: false, signOut: false },
];

describe('failures become one ApiError', () => {
  it.each(failures)('$name', async (c) => {
    net.reply(c.reply);
    const error = await http.post('/x', { a: 1 }, c.options).then(
      () => expect.unreachable('the call should fail'),
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ name: 'ApiError', message: c.message, code: c.code, status: c.status, data: c.data ?? null });
    if (c.toast) expect(toast.error).toHaveBeenCalledExactlyOnceWith(c.message);
    else expect(toast.error).not.toHaveBeenCalled();
    if (c.signOut) expect(handleUnauthorized).toHaveBeenCalledExactlyOnceWith(c.message);
    else expect(handleUnauthorized).not.toHaveBeenCalled();
  });
});

describe('request preparation', () => {
  const authOf = (i = 0) => net.requests[i]!.headers.get('Authorization');

  it.each<[string, string, RequestOptions, string | undefined]>([
    ['adds the bearer token', 'tok-1', {}, 'Bearer tok-1'],
    ['sends no header with skipAuth', 'tok-1', { skipAuth: true }, undefined],
    ['replaces a caller Authorization with the session token', 'tok-1', { headers: { Authorization: 'Bearer old' } }, 'Bearer tok-1'],
    ['keeps a caller Authorization when signed out', '', { headers: { Authorization: 'Bearer old' } }, 'Bearer old'],
    ['sends nothing when signed out', '', {}, undefined],
  ])('%s', async (_name, token, options, expected) => {
    useUserStore().token = token;
    await http.get('/x', options);
    expect(authOf()).toBe(expected);
  });

  it('reads the token when the request goes out, not when the call starts', async () => {
    const user = useUserStore();
    user.token = 'tok-1';
    const pending = http.get('/x');
    user.token = '';
    await pending;
    expect(authOf()).toBeUndefined();
  });

  it('sends JSON bodies and no body when there is none', async () => {
    await http.put('/x', { realName: '张三' });
    await http.post('/y');
    expect(net.requests[0]!.data).toBe('{"realName":"张三"}');
    expect(net.requests[0]!.headers.get('Content-Type')).toBe('application/json');
    expect(net.requests[1]!.data).toBeUndefined();
  });
});

describe('the connection state', () => {
  it.each<[string, FakeReply, boolean]>([
    ['no response marks it down', { fault: 'network' }, true],
    ['a time-out marks it down', { fault: 'timeout' }, true],
    ['an HTTP failure is an answer', { status: 503, body: '' }, false],
    ['a success is an answer', { status: 200, body: { code: 0, data: null } }, false],
  ])('%s', async (_name, reply, down) => {
    net.reply({ fault: 'network' });
    await http.get('/x', { silent: true }).catch(() => {});
    net.reply(reply);
    await http.get('/x', { silent: true }).catch(() => {});
    expect(connection.down.value).toBe(down);
  });

  it('a cancelled request says nothing; only a success moves the last sync time', async () => {
    net.reply({ fault: 'network' });
    await http.get('/x', { silent: true }).catch(() => {});
    net.reply({ fault: 'cancelled' });
    await http.get('/x', { silent: true }).catch(() => {});
    expect(connection.down.value).toBe(true);

    const before = connection.lastSuccessAt.value;
    net.reply({ status: 500, body: '' });
    await http.get('/x', { silent: true }).catch(() => {});
    expect(connection.lastSuccessAt.value).toBe(before);
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2030, 0, 1, 14, 32));
    net.reply({ status: 200, body: { code: 0, data: 1 } });
    await http.get('/x');
    expect(connection.lastSuccessAt.value).toBe(new Date(2030, 0, 1, 14, 32).getTime());
    vi.useRealTimers();
  });
});
