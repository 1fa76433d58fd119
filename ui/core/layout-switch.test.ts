import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTestShell, resizable, resizeViewport, sentLayouts } from '../testing/app-shell';
import { installFakeHost, type FakeHost } from '../testing/fake-host';
import type { WindowLayout } from './host';
import { RESIZE_WAIT_MS } from './layout-switch';
import { useUserStore } from './user-store';

let host: FakeHost | undefined;

// A fresh start per test: the layout last applied is remembered per app.
async function load() {
  setActivePinia(createPinia());
  useUserStore().setLogin({ token: 't', user: { realName: '店长' }, restaurants: [{ id: 1 }] });
  const { router, layouts } = createTestShell();
  return { ...layouts, router, RESIZE_WAIT_MS };
}

const fixedSize = (l: WindowLayout) =>
  l.width === l.minWidth && l.width === l.maxWidth && l.height === l.minHeight && l.height === l.maxHeight;


beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  resizeViewport(900, 580);
});

afterEach(() => {
  host?.remove();
  host = undefined;
});

describe('window layout per page', () => {
  it('sizes the window once per page: moving within the desk keeps the size the user gave it', async () => {
    const { router, applyLayoutFor } = await load();
    host = installFakeHost({ apply_window_layout: () => null });

    await router.replace('/login');
    await applyLayoutFor('/login'); // start-up waits for the layout the navigation asked for
    await router.replace('/?date=2026-12-13');
    await router.replace('/?date=2026-12-14');
    await router.replace('/login');
    await vi.waitFor(() => expect(sentLayouts(host!)).toHaveLength(3));

    const [login, home, loginAgain] = sentLayouts(host!);
    expect(fixedSize(login!)).toBe(true);
    expect(resizable(home!)).toBe(true);
    expect(home!.minWidth).toBeGreaterThan(login!.maxWidth!);
    expect(loginAgain).toEqual(login);
  });

  it('sends a layout the host did not apply again on the next navigation', async () => {
    const { router } = await load();
    let failures = 1;
    host = installFakeHost({
      apply_window_layout: () => {
        if (failures-- > 0) throw 'window busy';
        return null;
      },
    });

    await router.replace('/?a=1');
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalledWith('[window] resizeForHome failed:', 'window busy'));
    await router.replace('/?a=2');
    await router.replace('/?a=3');
    await vi.waitFor(() => expect(sentLayouts(host!)).toHaveLength(2));
    await new Promise((r) => setTimeout(r, 0));
    expect(sentLayouts(host!)).toHaveLength(2);
  });

  it('outside the host every layout change logs its warning and the pages still change', async () => {
    const { router } = await load();
    await router.replace('/login');
    await router.replace('/');
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalledTimes(2));
    expect(vi.mocked(console.warn).mock.calls.map((c) => c[0])).toEqual([
      '[window] resizeForLogin failed:',
      '[window] resizeForHome failed:',
    ]);
    expect(router.currentRoute.value.path).toBe('/');
  });
});

describe('layout switch', () => {
  it('gives up waiting when the window never takes the new size, and still switches', async () => {
    const { router, switchLayout, appSwitching, RESIZE_WAIT_MS } = await load();
    await router.replace('/login');
    host = installFakeHost({ apply_window_layout: () => null });
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    try {
      const switching = switchLayout('home', '/');
      await vi.advanceTimersByTimeAsync(RESIZE_WAIT_MS);
      await switching;
    } finally {
      vi.useRealTimers();
    }
    expect(appSwitching.value).toBe(false);
    expect(router.currentRoute.value.path).toBe('/');
  });

  it('outside the host switches without the mask', async () => {
    const { router, switchLayout, appSwitching } = await load();
    await router.replace('/');
    const masks: boolean[] = [];
    const stop = router.afterEach(() => void masks.push(appSwitching.value));
    await switchLayout('login', '/login');
    stop();
    expect(masks).toEqual([false]);
    expect(router.currentRoute.value.path).toBe('/login');
  });

  it('clears the mask when the navigation fails', async () => {
    const { router, switchLayout, appSwitching } = await load();
    resizeViewport(1200, 800);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    host = installFakeHost({ apply_window_layout: () => null });
    const stop = router.beforeEach(() => {
      throw new Error('guard broke');
    });
    await expect(switchLayout('home', '/?x=1')).rejects.toThrow('guard broke');
    stop();
    expect(appSwitching.value).toBe(false);
  });
});
