import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { installFakeHost, type FakeHost } from '../testing/fake-host';
import { toast } from './feedback';
import { DEV_TOKEN_KEY, SESSION_RECORD_KEY } from './storage-keys';
import type { Restaurant } from './types';
import { useUserStore } from './user-store';

vi.mock('./feedback', () => ({ toast: { warning: vi.fn() } }));

const readRecord = () => JSON.parse(localStorage.getItem(SESSION_RECORD_KEY) ?? 'null');

function freshStore() {
  setActivePinia(createPinia());
  return useUserStore();
}

let host: FakeHost | undefined;

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.mocked(toast.warning).mockClear();
});

afterEach(() => {
  host?.remove();
  host = undefined;
});

describe('session record', () => {
  it('starts from the stored record, ignoring members it does not own', () => {
    const record = { userInfo: { realName: '王五' }, restaurants: [{ id: 3 }], restaurant: { id: 3 }, syncedAt: 42, extra: 1 };
    localStorage.setItem(SESSION_RECORD_KEY, JSON.stringify(record));
    const user = freshStore();
    expect(user.$state).toMatchObject({ token: '', userInfo: { realName: '王五' }, restaurants: [{ id: 3 }], restaurant: { id: 3 }, syncedAt: 42 });
  });

  it.each([['{not json'], ['"a string"'], ['{"restaurants":"x","syncedAt":"y"}']])('ignores a damaged record %s', (raw) => {
    localStorage.setItem(SESSION_RECORD_KEY, raw);
    const user = freshStore();
    expect(user.$state).toMatchObject({ userInfo: null, restaurants: [], restaurant: null, syncedAt: 0 });
  });

  it('writes the four members once for changes made together, never the token', async () => {
    const user = freshStore();
    const setItem = vi.spyOn(localStorage, 'setItem');
    user.setLogin({ token: 't1', user: { phone: '13800000001' }, restaurants: [{ id: 1 }, { id: 2 }], defaultRestaurantId: 2 });
    await nextTick();
    const recordWrites = setItem.mock.calls.filter(([key]) => key === SESSION_RECORD_KEY);
    expect(recordWrites).toHaveLength(1);
    const record = readRecord();
    expect(Object.keys(record).sort()).toEqual(['restaurant', 'restaurants', 'syncedAt', 'userInfo']);
    expect(record.restaurant).toEqual({ id: 2 });
  });

  it('logout leaves an empty record and removes the stored token', async () => {
    const user = freshStore();
    user.setLogin({ token: 't1', user: { realName: 'a' }, restaurants: [{ id: 1 }] });
    await nextTick();
    expect(localStorage.getItem(DEV_TOKEN_KEY)).toBe('t1');
    user.logout();
    await nextTick();
    expect(user.token).toBe('');
    expect(readRecord()).toEqual({ userInfo: null, restaurants: [], restaurant: null, syncedAt: 0 });
    expect(localStorage.getItem(DEV_TOKEN_KEY)).toBeNull();
  });
});

describe('store choice', () => {
  const list: Restaurant[] = [{ id: 5, name: 'A' }, { id: 12, name: 'B' }];

  it.each<[string, unknown, unknown, Restaurant | null, number]>([
    ['a numeric-string id matches a number', list, '12', list[1]!, 2],
    ['an unknown id falls back to the first', list, 99, list[0]!, 2],
    ['no preferred id takes the first', list, undefined, list[0]!, 2],
    ['an empty list has no current store', [], 5, null, 0],
    ['anything but a list empties the stores', { id: 5 }, 5, null, 0],
  ])('setRestaurants: %s', (_name, given, preferred, expected, count) => {
    const user = freshStore();
    user.setRestaurants(given, preferred as never);
    expect(user.restaurant).toEqual(expected);
    expect(user.restaurants).toHaveLength(count);
    expect(user.hasRestaurant).toBe(expected !== null);
  });

  it.each<[string, Restaurant | null, number]>([
    ['keeps the current restaurant when it is still listed', { id: '12' }, 12],
    ['takes the first store when the current one disappeared', { id: 7 }, 5],
    ['lets the service default decide without a current store', null, 12],
  ])('applyProfile %s', (_name, current, expectedId) => {
    const user = freshStore();
    user.setRestaurant(current);
    const before = Date.now();
    user.applyProfile({ user: { realName: '新' }, restaurants: list, defaultRestaurantId: 12 });
    expect(user.restaurant?.id).toBe(expectedId);
    expect(user.userInfo).toEqual({ realName: '新' });
    expect(user.syncedAt).toBeGreaterThanOrEqual(before);
  });

  it('applyProfile without an argument clears the profile and the stores', () => {
    const user = freshStore();
    user.setLogin({ token: 't', user: { realName: 'a' }, restaurants: list });
    user.applyProfile();
    expect(user.userInfo).toBeNull();
    expect(user.restaurant).toBeNull();
    expect(user.token).toBe('t');
  });

  it('setRealName on a missing profile creates one with only the name', () => {
    const user = freshStore();
    user.setRealName('赵六');
    expect(user.userInfo).toEqual({ realName: '赵六' });
  });
});

describe('token persistence', () => {
  const legacyRecord = { userInfo: { realName: 'x' }, restaurants: [], restaurant: null, syncedAt: 1, token: 'legacy-t' };

  it.each([
    ['outside the host', false],
    ['inside the host', true],
  ])('%s: a legacy token moves into an empty token storage', async (_name, inHost) => {
    const saved: string[] = [];
    if (inHost) host = installFakeHost({ load_token: () => null, save_token: (a) => void saved.push(String(a?.token)) });
    localStorage.setItem(SESSION_RECORD_KEY, JSON.stringify(legacyRecord));

    const user = freshStore();
    await user.restoreToken();

    expect(user.token).toBe('legacy-t');
    expect(readRecord()).not.toHaveProperty('token');
    expect(readRecord().userInfo).toEqual({ realName: 'x' });
    if (inHost) {
      expect(saved).toEqual(['legacy-t']);
      expect(localStorage.getItem(DEV_TOKEN_KEY)).toBeNull();
    } else {
      expect(localStorage.getItem(DEV_TOKEN_KEY)).toBe('legacy-t');
    }
  });

  it.each([
    ['outside the host', false],
    ['inside the host', true],
  ])('%s: a stored token wins and the legacy one is dropped', async (_name, inHost) => {
    if (inHost) host = installFakeHost({ load_token: () => 'stored-t', save_token: () => null });
    else localStorage.setItem(DEV_TOKEN_KEY, 'stored-t');
    localStorage.setItem(SESSION_RECORD_KEY, JSON.stringify(legacyRecord));

    const user = freshStore();
    await user.restoreToken();

    expect(user.token).toBe('stored-t');
    expect(readRecord()).not.toHaveProperty('token');
    if (inHost) expect(host!.calls.map((c) => c.name)).toEqual(['load_token']);
  });

  it('inside the host the token goes through the host commands only', async () => {
    host = installFakeHost({ save_token: () => null, clear_token: () => null });
    const user = freshStore();
    user.setToken('abc');
    user.logout();
    await vi.waitFor(() => expect(host!.calls).toHaveLength(2));
    expect(host.calls).toEqual([
      { name: 'save_token', args: { token: 'abc' } },
      { name: 'clear_token', args: undefined },
    ]);
    expect(localStorage.getItem(DEV_TOKEN_KEY)).toBeNull();
  });

  it.each([
    ['read', 'load_token', '[token] 读取系统凭据失败：'],
    ['write', 'save_token', '[token] 写入系统凭据失败：'],
    ['delete', 'clear_token', '[token] 清除系统凭据失败：'],
  ])('a failed credential %s is logged and ignored', async (_name, command, warning) => {
    host = installFakeHost({
      load_token: () => null,
      save_token: () => null,
      clear_token: () => null,
      [command]: () => {
        throw 'credential store locked';
      },
    });
    const user = freshStore();
    await user.restoreToken();
    user.setToken('abc');
    user.logout();
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalledWith(warning, 'credential store locked'));
    expect(user.token).toBe('');
  });

  it('an empty token is never written and deletes nothing', async () => {
    host = installFakeHost({ save_token: () => null });
    const user = freshStore();
    user.setToken('');
    user.setLogin({ token: '' });
    await Promise.resolve();
    expect(host.calls).toEqual([]);
  });
});

describe('a computer where no credential store works', () => {
  // Fresh modules: the notice is given once per run.
  async function freshRun() {
    vi.resetModules();
    const { useUserStore: useFreshStore } = await import('./user-store');
    const { toast: freshToast } = await import('./feedback');
    const { NOT_REMEMBERED_WARNING } = await import('./token-storage');
    setActivePinia(createPinia());
    return { user: useFreshStore(), warning: vi.mocked(freshToast.warning), NOT_REMEMBERED_WARNING };
  }

  it('says once per run that the sign-in will not be remembered', async () => {
    host = installFakeHost({
      save_token: () => {
        throw 'no secret service';
      },
      clear_token: () => null,
    });
    const { user, warning, NOT_REMEMBERED_WARNING } = await freshRun();

    user.setLogin({ token: 'first', restaurants: [{ id: 1 }] });
    await vi.waitFor(() => expect(warning).toHaveBeenCalled());
    user.logout();
    user.setLogin({ token: 'second', restaurants: [{ id: 1 }] });
    await vi.waitFor(() => expect(host!.calls.filter((c) => c.name === 'save_token')).toHaveLength(2));
    await Promise.resolve();

    expect(warning).toHaveBeenCalledExactlyOnceWith(NOT_REMEMBERED_WARNING, expect.objectContaining({ duration: expect.any(Number) }));
    expect(user.token).toBe('second');
  });

  it.each<[string, FakeHost['handlers']]>([
    ['a failed read', { load_token: () => Promise.reject('locked'), save_token: () => null }],
    ['a failed delete', { load_token: () => null, clear_token: () => Promise.reject('locked') }],
  ])('stays quiet about %s', async (_name, handlers) => {
    host = installFakeHost(handlers);
    const { user, warning } = await freshRun();
    await user.restoreToken();
    user.logout();
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalled());
    expect(warning).not.toHaveBeenCalled();
  });
});

