import { mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import App from './App.vue';
import { provideWindowLayouts } from './core/layout-switch';
import { useUserStore } from './core/user-store';
import { createTestShell, resizable, resizeViewport, sentLayouts } from './testing/app-shell';
import { installFakeHost, type FakeHost } from './testing/fake-host';

let host: FakeHost | undefined;



beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  resizeViewport(900, 580);
  setActivePinia(createPinia());
  useUserStore().setLogin({ token: 't', user: { realName: '店长' }, restaurants: [{ id: 1 }] });
});

afterEach(() => {
  host?.remove();
  host = undefined;
});

describe('the root during a layout switch', () => {
  it('inside the host keeps the mask until the window has its new size and the new page is shown', async () => {
    const { router, layouts } = createTestShell();
    const { switchLayout, appSwitching } = layouts;
    await router.replace('/login');
    const root = mount(App, {
      global: { stubs: { RouterView: true }, plugins: [{ install: (app) => provideWindowLayouts(app, layouts) }] },
      attachTo: document.body,
    });
    const masked = () => document.querySelector('.app-switching-mask') !== null;
    const seen: Array<[string, boolean]> = [];
    host = installFakeHost({
      apply_window_layout: () => {
        seen.push(['layout asked', masked()]);
        // The window system resizes the window after the host has answered.
        setTimeout(() => {
          resizeViewport(1200, 800);
          seen.push(['window resized', masked()]);
        }, 30);
        return null;
      },
    });
    const stop = router.afterEach(() => void seen.push(['navigate', appSwitching.value]));

    await switchLayout('home', '/?from=login');
    stop();
    root.unmount();

    expect(seen).toEqual([
      ['layout asked', true],
      ['window resized', true],
      ['navigate', true],
    ]);
    expect(resizable(sentLayouts(host!)[0]!)).toBe(true);
    expect(appSwitching.value).toBe(false);
    expect(router.currentRoute.value.fullPath).toBe('/?from=login');
  });
});
