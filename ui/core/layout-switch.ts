// The one place that sizes the window for a page: the layouts, the rule that
// picks one for a path, and the switch behind the mask while the window is
// visible. A layout already applied is not sent again, so moving within a page
// keeps the size and state the user gave the window. Made once at start-up
// with the router and handed to the pages (useWindowLayouts).
import { inject, nextTick, ref, type App, type InjectionKey, type Ref } from 'vue';
import type { RouteLocationRaw, Router } from 'vue-router';
import { hostWindow, isInHost, type WindowLayout } from './host';
import { LOGIN_PATH } from './route-paths';

export type LayoutName = 'home' | 'login';

export const LOGIN_LAYOUT: WindowLayout = {
  width: 900,
  height: 580,
  minWidth: 900,
  minHeight: 580,
  maxWidth: 900,
  maxHeight: 580,
};

export const HOME_LAYOUT: WindowLayout = {
  width: 1200,
  height: 800,
  minWidth: 1200,
  minHeight: 680,
  maxWidth: null,
  maxHeight: null,
};

const LAYOUTS: Record<LayoutName, { size: WindowLayout; helper: string }> = {
  login: { size: LOGIN_LAYOUT, helper: 'resizeForLogin' },
  home: { size: HOME_LAYOUT, helper: 'resizeForHome' },
};

export function layoutForPath(path: string): LayoutName {
  return path === LOGIN_PATH ? 'login' : 'home';
}

async function send(name: LayoutName): Promise<boolean> {
  const { size, helper } = LAYOUTS[name];
  try {
    await hostWindow.applyLayout(size);
    return true;
  } catch (error) {
    console.warn(`[window] ${helper} failed:`, error);
    return false;
  }
}

/** How long the mask waits for the window to take its new size. */
export const RESIZE_WAIT_MS = 1000;

const fits = (size: WindowLayout) =>
  window.innerWidth >= size.minWidth &&
  window.innerHeight >= size.minHeight &&
  window.innerWidth <= (size.maxWidth ?? Infinity) &&
  window.innerHeight <= (size.maxHeight ?? Infinity);

// The host answers once it has asked for the new size; the window system
// resizes the window a little later. Waits for that, or gives up after a while.
function viewportFits(size: WindowLayout): Promise<void> {
  if (fits(size)) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      window.removeEventListener('resize', check);
      clearTimeout(timer);
      resolve();
    };
    const check = () => {
      if (fits(size)) done();
    };
    const timer = setTimeout(done, RESIZE_WAIT_MS);
    window.addEventListener('resize', check);
  });
}

export interface WindowLayouts {
  /** True while the window changes layout; the root covers the page meanwhile. */
  appSwitching: Ref<boolean>;
  /** Sizes the window for a page; never throws (a failure is logged). */
  applyLayout(name: LayoutName): Promise<void>;
  /** The layout of the page at `path`, e.g. after a navigation. */
  applyLayoutFor(path: string): Promise<void>;
  resizeForLogin(): Promise<void>;
  resizeForHome(): Promise<void>;
  /**
   * Moves to a page of the other layout while the window is visible: inside the
   * host the page is covered by a plain mask until the window has its new size
   * and the new page has been drawn once.
   */
  switchLayout(layout: LayoutName, to: RouteLocationRaw): Promise<void>;
}

export function createWindowLayouts(router: Router): WindowLayouts {
  const appSwitching = ref(false);
  // The layout last asked of the host, while it is being applied or once it was.
  let requested: { name: LayoutName; applied: Promise<boolean> } | null = null;

  async function applyLayout(name: LayoutName): Promise<void> {
    if (requested?.name !== name) {
      const entry = { name, applied: send(name) };
      requested = entry;
      // A layout the host did not apply is sent again on the next request.
      void entry.applied.then((ok) => {
        if (!ok && requested === entry) requested = null;
      });
    }
    await requested.applied;
  }

  async function switchLayout(layout: LayoutName, to: RouteLocationRaw): Promise<void> {
    const masked = isInHost();
    if (masked) {
      appSwitching.value = true;
      await nextTick(); // the mask is on the page before the window changes size
    }
    try {
      await applyLayout(layout);
      if (masked) await viewportFits(LAYOUTS[layout].size);
      // A guard that sends the navigation elsewhere has the last word.
      await router.replace(to);
      await nextTick();
    } finally {
      if (masked) appSwitching.value = false;
    }
  }

  return {
    appSwitching,
    applyLayout,
    applyLayoutFor: (path) => applyLayout(layoutForPath(path)),
    resizeForLogin: () => applyLayout('login'),
    resizeForHome: () => applyLayout('home'),
    switchLayout,
  };
}

const WINDOW_LAYOUTS: InjectionKey<WindowLayouts> = Symbol('window layouts');

/** Hands the app's layouts to every page and the root. */
export function provideWindowLayouts(app: App, layouts: WindowLayouts): void {
  app.provide(WINDOW_LAYOUTS, layouts);
}

/** The app's layouts, in the set-up of a page or the root. */
export function useWindowLayouts(): WindowLayouts {
  const layouts = inject(WINDOW_LAYOUTS);
  if (!layouts) throw new Error('useWindowLayouts: no layouts were provided at start-up');
  return layouts;
}
