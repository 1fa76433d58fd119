// The router and window layouts as start-up makes them (main.ts), over an
// in-memory history and with stand-ins for the two pages.
import { createMemoryHistory } from 'vue-router';
import { createWindowLayouts } from '../core/layout-switch';
import { installNavigation } from '../core/navigation';
import { createAppRouter } from '../core/router';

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
