// Start-up, in order: the window is shown only once the first page has been
// chosen by the guard and the window sized for it, and shown in any case, with
// a message and a way to retry, when that page could not be opened.
import { createPinia } from 'pinia';
import { createApp } from 'vue';
import App from './App.vue';
import { prefetchFeedback } from './core/feedback';
import { setUnauthorizedHandler } from './core/http';
import { createWindowLayouts, provideWindowLayouts } from './core/layout-switch';
import { installNavigation } from './core/navigation';
import { createAppRouter } from './core/router';
import { showStartFailure } from './core/start-failure';
import { createUnauthorizedSignOut } from './core/unauthorized';
import { useUserStore } from './core/user-store';
import { showWindow } from './core/window';
// The sign-in page is the first page of most starts: bundled with the entry so
// that showing it waits for no second script.
import Login from './pages/Login.vue';

/** The desk is a chunk of its own, loaded on the way to it or ahead of time. */
const loadDesk = () => import('./pages/Home.vue');

async function openFirstPage(): Promise<void> {
  const app = createApp(App);
  const pinia = createPinia();
  app.use(pinia);
  const user = useUserStore(pinia);
  const router = createAppRouter({ login: Login, home: loadDesk });
  const layouts = createWindowLayouts(router);
  provideWindowLayouts(app, layouts);
  installNavigation(router, layouts);
  setUnauthorizedHandler(createUnauthorizedSignOut(router));

  await user.restoreToken();
  app.use(router); // the router's first navigation, and so the guard, starts here
  app.mount('#app');
  await router.isReady();
  await layouts.applyLayoutFor(router.currentRoute.value.path);
}

// The widget set (toasts, dialogs) and the desk load while the user types,
// so that the first window waits for neither.
function prefetchOnFirstInput(): void {
  const events = ['pointerdown', 'keydown', 'focusin'] as const;
  const prefetch = () => {
    for (const type of events) window.removeEventListener(type, prefetch, true);
    prefetchFeedback();
    loadDesk().catch((error: unknown) => console.warn('[start] the desk did not load ahead:', error));
  };
  for (const type of events) window.addEventListener(type, prefetch, true);
}

async function start(): Promise<void> {
  try {
    await openFirstPage();
  } catch (error) {
    console.error('[start] the first page could not be opened:', error);
    showStartFailure();
  }
  await showWindow();
  prefetchOnFirstInput();
}

void start();
