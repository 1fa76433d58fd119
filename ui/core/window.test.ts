import { mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import App from '../App.vue';
import { installFakeHost, type FakeHost } from '../testing/fake-host';
import { switchLayout } from './layout-switch';
import { router } from './router';
import {
  appSwitching,
  closeWindow,
  HOME_LAYOUT,
  isMaximized,
  LOGIN_LAYOUT,
  minimizeWindow,
  resizeForHome,
  resizeForLogin,
  showWindow,
  toggleMaximizeWindow,
} from './window';

vi.mock('../pages/Login.vue', () => ({ default: { render: () => null } }));
vi.mock('../pages/Home.vue', () => ({ default: { render: () => null } }));

let host: FakeHost | undefined;

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  host?.remove();
  host = undefined;
});

const helpers = [
  ['resizeForLogin', resizeForLogin, 'apply_window_layout', LOGIN_LAYOUT],
  ['resizeForHome', resizeForHome, 'apply_window_layout', HOME_LAYOUT],
  ['closeWindow', closeWindow, 'window.close', undefined],
  ['minimizeWindow', minimizeWindow, 'window.minimize', undefined],
  ['toggleMaximizeWindow', toggleMaximizeWindow, 'window.toggleMaximize', undefined],
] as const;

describe('window helpers', () => {
  it.each(helpers)('%s calls the host', async (_name, helper, command, args) => {
    host = installFakeHost({ [command]: () => null });
    await helper();
    expect(host.calls).toEqual([{ name: command, args }]);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it.each(helpers)('%s outside the host logs its warning and resolves', async (name, helper) => {
    await expect(helper()).resolves.toBeNull();
    expect(console.warn).toHaveBeenCalledExactlyOnceWith(`[window] ${name} failed:`, expect.any(Error));
  });

  it('sends the layouts with the sizes of both pages', () => {
    expect(LOGIN_LAYOUT).toEqual({ width: 900, height: 580, minWidth: 900, minHeight: 580, maxWidth: 900, maxHeight: 580 });
    expect(HOME_LAYOUT).toEqual({ width: 1200, height: 800, minWidth: 1200, minHeight: 680, maxWidth: null, maxHeight: null });
  });

  it.each([
    ['true from the host', () => true, true],
    ['false from the host', () => false, false],
    ['a failure', () => Promise.reject('gone'), false],
  ])('isMaximized yields %s', async (_name, answer, expected) => {
    host = installFakeHost({ 'window.isMaximized': answer });
    await expect(isMaximized()).resolves.toBe(expected);
  });

  it('showWindow does nothing outside the host and shows the window inside', async () => {
    await showWindow();
    expect(console.warn).not.toHaveBeenCalled();
    host = installFakeHost({ 'window.show': () => null });
    await showWindow();
    expect(host.calls.map((c) => c.name)).toEqual(['window.show']);
  });
});

describe('layout switch', () => {
  it('inside the host hides the page behind the mask until the new page is shown', async () => {
    await router.replace('/login');
    const root = mount(App, { global: { stubs: { RouterView: true } }, attachTo: document.body });
    const seen: Array<[string, boolean]> = [];
    host = installFakeHost({
      apply_window_layout: () => void seen.push(['resize', document.querySelector('.app-switching-mask') !== null]),
    });
    const stop = router.afterEach(() => void seen.push(['navigate', appSwitching.value]));

    await switchLayout('home', '/?from=login');
    stop();
    root.unmount();

    expect(seen).toEqual([
      ['resize', true],
      ['navigate', true],
    ]);
    expect(host.calls[0]).toEqual({ name: 'apply_window_layout', args: HOME_LAYOUT });
    expect(appSwitching.value).toBe(false);
    expect(router.currentRoute.value.fullPath).toBe('/?from=login');
  });

  it('outside the host switches without the mask', async () => {
    await router.replace('/');
    const masks: boolean[] = [];
    const stop = router.afterEach(() => void masks.push(appSwitching.value));
    await switchLayout('login', '/login');
    stop();
    expect(masks).toEqual([false]);
    expect(router.currentRoute.value.path).toBe('/login');
  });

  it('clears the mask when the navigation fails', async () => {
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
