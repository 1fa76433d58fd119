import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from './api-error';
import { getCurrentUser } from './auth-api';
import { toast } from './feedback';
import { authGuard, NO_RESTAURANT_WARNING } from './navigation';
import { PROFILE_SYNC_MS } from './profile-sync';
import { createTestRouter } from '../testing/app-shell';
import { useUserStore } from './user-store';

vi.mock('./auth-api', () => ({ getCurrentUser: vi.fn() }));
vi.mock('./feedback', () => ({ toast: { error: vi.fn(), warning: vi.fn() } }));

const resolver = createTestRouter();
const target = (path: string) => resolver.resolve(path) as Parameters<typeof authGuard>[0];
const MINUTE = 60_000;

const storeA = { id: 1, name: 'A' };
const storeB = { id: 2, name: 'B' };

function signedIn(syncedMinutesAgo: number) {
  const user = useUserStore();
  user.setLogin({ token: 't', user: { realName: '旧名' }, restaurants: [storeA, storeB], defaultRestaurantId: 2 });
  user.syncedAt = Date.now() - syncedMinutesAgo * MINUTE;
  return user;
}

beforeEach(() => {
  localStorage.clear();
  setActivePinia(createPinia());
  vi.mocked(getCurrentUser).mockReset();
  vi.mocked(toast.warning).mockClear();
});

describe('route guard', () => {
  it('lets anyone open the sign-in page', async () => {
    await expect(authGuard(target('/login?redirect=/'))).resolves.toBe(true);
  });

  it('sends a signed-out user to sign-in with the full target path', async () => {
    await expect(authGuard(target('/?date=2026-12-01'))).resolves.toEqual({
      path: '/login',
      query: { redirect: '/?date=2026-12-01' },
    });
    await expect(authGuard(target('/'))).resolves.toEqual({ path: '/login', query: { redirect: '/' } });
  });

  it('opens the desk on a fresh profile without asking the service', async () => {
    signedIn(10);
    await expect(authGuard(target('/'))).resolves.toBe(true);
    expect(getCurrentUser).not.toHaveBeenCalled();
  });

  it.each([
    ['synced 31 minutes ago', (u: ReturnType<typeof useUserStore>) => void (u.syncedAt = Date.now() - 31 * MINUTE)],
    ['never synced', (u: ReturnType<typeof useUserStore>) => void (u.syncedAt = 0)],
    ['without a profile', (u: ReturnType<typeof useUserStore>) => void (u.userInfo = null)],
  ])('re-reads a stale profile (%s) and opens the desk', async (_name, makeStale) => {
    const user = signedIn(0);
    makeStale(user);
    vi.mocked(getCurrentUser).mockResolvedValue({ user: { realName: '新名' }, restaurants: [storeA, storeB] });
    const before = Date.now();
    await expect(authGuard(target('/'))).resolves.toBe(true);
    expect(getCurrentUser).toHaveBeenCalledTimes(1);
    expect(user.userInfo).toEqual({ realName: '新名' });
    expect(user.syncedAt).toBeGreaterThanOrEqual(before);
    expect(Date.now() - user.syncedAt).toBeLessThan(PROFILE_SYNC_MS);
  });

  it('refuses an account whose profile lists no store', async () => {
    const user = signedIn(31);
    vi.mocked(getCurrentUser).mockResolvedValue({ user: { realName: 'x' }, restaurants: [] });
    await expect(authGuard(target('/'))).resolves.toEqual({ path: '/login' });
    expect(user.token).toBe('');
    expect(toast.warning).toHaveBeenCalledExactlyOnceWith(NO_RESTAURANT_WARNING);
  });

  it.each([
    ['HTTP 401', new ApiError('登录状态已失效，请重新登录', 401, 401)],
    ['envelope code 401', new ApiError('x', 401, 200)],
  ])('signs out on %s and returns to sign-in with the target', async (_name, error) => {
    const user = signedIn(31);
    vi.mocked(getCurrentUser).mockRejectedValue(error);
    await expect(authGuard(target('/?a=1'))).resolves.toEqual({ path: '/login', query: { redirect: '/?a=1' } });
    expect(user.token).toBe('');
  });

  it('keeps the stored profile when the service cannot be reached', async () => {
    const user = signedIn(31);
    const syncedAt = user.syncedAt;
    vi.mocked(getCurrentUser).mockRejectedValue(new ApiError('网络异常，请检查网络后重试', 0, 0));
    await expect(authGuard(target('/'))).resolves.toBe(true);
    expect(user.token).toBe('t');
    expect(user.userInfo).toEqual({ realName: '旧名' });
    expect(user.syncedAt).toBe(syncedAt);
  });

  it('lets concurrent navigations share one profile request, and asks again afterwards', async () => {
    signedIn(31);
    let answer!: (v: unknown) => void;
    vi.mocked(getCurrentUser).mockReturnValueOnce(new Promise((r) => (answer = r)) as never);
    const first = authGuard(target('/?a=1'));
    const second = authGuard(target('/?b=2'));
    answer({ user: { realName: 'n' }, restaurants: [storeA] });
    await expect(Promise.all([first, second])).resolves.toEqual([true, true]);
    expect(getCurrentUser).toHaveBeenCalledTimes(1);

    useUserStore().syncedAt = 0;
    vi.mocked(getCurrentUser).mockResolvedValueOnce({ user: { realName: 'n' }, restaurants: [storeA] });
    await authGuard(target('/'));
    expect(getCurrentUser).toHaveBeenCalledTimes(2);
  });

  it('sends unknown paths to the desk', () => {
    expect(resolver.resolve('/no/such/page').matched.at(-1)?.redirect).toBe('/');
  });
});
