import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTestRouter } from '../testing/app-shell';
import { installFakeNetwork, type FakeNetwork } from '../testing/fake-http';
import { ApiError } from './api-error';
import { toast } from './feedback';
import { http, setUnauthorizedHandler } from './http';
import { createUnauthorizedSignOut, UNAUTHORIZED_LATCH_MS } from './unauthorized';
import { useUserStore } from './user-store';

vi.mock('./feedback', () => ({ toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }));

const router = createTestRouter();
setUnauthorizedHandler(createUnauthorizedSignOut(router));

let net: FakeNetwork;
let navigations: string[];
let removeHook: () => void;

function signIn() {
  useUserStore().setLogin({ token: 'stale', user: { realName: '李四' }, restaurants: [{ id: 1 }] });
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout'] });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  localStorage.clear();
  setActivePinia(createPinia());
  net = installFakeNetwork();
  vi.mocked(toast.warning).mockClear();
  vi.mocked(toast.error).mockClear();
  navigations = [];
  removeHook = router.afterEach((to) => void navigations.push(to.fullPath));
});

afterEach(() => {
  // Let the latch of the test's burst run out before the next test.
  vi.advanceTimersByTime(UNAUTHORIZED_LATCH_MS);
  vi.useRealTimers();
  removeHook();
  net.restore();
});

async function burstOf401(count: number) {
  net.reply({ status: 401, body: { message: '登录已过期' } });
  const calls = Array.from({ length: count }, (_, i) => http.get(`/desktop/call-${i}`));
  const results = await Promise.allSettled(calls);
  await vi.waitFor(() => expect(toast.warning).toHaveBeenCalled());
  return results;
}

describe('expired-session sign-out', () => {
  it.each([
    ['/?date=2026-12-13', { redirect: '/?date=2026-12-13' }],
    ['/', {}],
  ])('three 401s on %s: one sign-out, one navigation, one warning', async (start, query) => {
    await router.replace(start);
    navigations = [];
    signIn();
    const logout = vi.spyOn(useUserStore(), 'logout');

    const results = await burstOf401(3);

    expect(results.map((r) => r.status)).toEqual(['rejected', 'rejected', 'rejected']);
    for (const r of results) expect((r as PromiseRejectedResult).reason).toBeInstanceOf(ApiError);
    expect(logout).toHaveBeenCalledTimes(1);
    expect(navigations).toHaveLength(1);
    expect(router.currentRoute.value.path).toBe('/login');
    expect(router.currentRoute.value.query).toEqual(query);
    expect(toast.warning).toHaveBeenCalledExactlyOnceWith('登录已过期');
    expect(toast.error).not.toHaveBeenCalled();
    expect(useUserStore().token).toBe('');
  });

  it('on the sign-in page only clears the session', async () => {
    await router.replace('/login');
    navigations = [];
    signIn();

    net.reply({ status: 401, body: '' });
    await expect(http.get('/x')).rejects.toMatchObject({ status: 401 });
    await vi.waitFor(() => expect(useUserStore().token).toBe(''));

    expect(navigations).toEqual([]);
    expect(toast.warning).not.toHaveBeenCalled();
  });

  it('signs out again once the latch has run out', async () => {
    await router.replace('/?a=1');
    signIn();
    await burstOf401(2);
    expect(toast.warning).toHaveBeenCalledTimes(1);

    await router.replace('/?b=2');
    signIn();
    await burstOf401(1); // still latched: nothing more happens
    await Promise.resolve();
    expect(toast.warning).toHaveBeenCalledTimes(1);
    expect(router.currentRoute.value.fullPath).toBe('/?b=2');

    vi.advanceTimersByTime(UNAUTHORIZED_LATCH_MS);
    vi.mocked(toast.warning).mockClear();
    await burstOf401(1);
    expect(toast.warning).toHaveBeenCalledTimes(1);
    expect(router.currentRoute.value.path).toBe('/login');
    expect(router.currentRoute.value.query).toEqual({ redirect: '/?b=2' });
  });
});
