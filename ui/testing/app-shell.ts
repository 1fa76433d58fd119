// The router and window layouts as start-up makes them (main.ts), over an
// in-memory history and with stand-ins for the two pages; and what the tests
// of the window's layouts look at.
import { createMemoryHistory } from 'vue-router';
import type { WindowLayout } from '../core/host';
import { createWindowLayouts } from '../core/layout-switch';
import { installNavigation } from '../core/navigation';
import { createAppRouter } from '../core/router';
import type { FakeHost } from './fake-host';

const page = { render: () => null };

export function createTestRouter() {
  return createAppRouter({ login: page, home: async () => page }, createMemoryHistory());
}

/** A router with the guard and the after-navigation rule installed, and its layouts. */
export function createTestShell() {
  const router = createTestRouter();
  const layouts = createWindowLayouts(router);
  installNavigation(router, layouts);
  return { router, layouts };
}

/** The window layouts a fake host was asked to apply, in order. */
export const sentLayouts = (host: FakeHost) =>
  host.calls.filter((c) => c.name === 'apply_window_layout').map((c) => c.args as unknown as WindowLayout);

/** A layout the user may resize beyond its start size. */
export const resizable = (l: WindowLayout) => l.maxWidth === null && l.maxHeight === null && l.width >= l.minWidth;

/** Sets the page's viewport, as the window system leaves it after a resize. */
export const resizeViewport = (width: number, height: number) =>
  (window as unknown as { happyDOM: { setViewport(v: { width: number; height: number }): void } }).happyDOM.setViewport({
    width,
    height,
  });
