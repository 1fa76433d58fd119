// Start-up, in order: the window is shown only once the first page has been
// chosen by the guard and the window sized for it.
import { createPinia } from 'pinia';
import { createApp } from 'vue';
import App from './App.vue';
import { setupFeedback } from './core/feedback';
import { installNavigation } from './core/navigation';
import { router } from './core/router';
import { useUserStore } from './core/user-store';
import { showWindow } from './core/window';
import { applyLayoutFor } from './core/layout-switch';

async function start(): Promise<void> {
  const app = createApp(App);
  const pinia = createPinia();
  app.use(pinia);
  const user = useUserStore(pinia);
  installNavigation(router);

  await user.restoreToken();
  app.use(router); // the router's first navigation, and so the guard, starts here
  app.mount('#app');
  await router.isReady();

  await applyLayoutFor(router.currentRoute.value.path);
  await showWindow();
  // The toast and dialog hosts are made on first use; a start that needed none
  // makes them now, once the window is up.
  setupFeedback();
}

void start();
