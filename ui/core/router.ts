// The router of the UI: its routes, with the pages handed in by the root so
// that nothing below the pages imports them. The guard and the after-navigation
// rule are installed at start-up (navigation.ts).
import { createRouter, createWebHistory, type Router, type RouteComponent } from 'vue-router';
import { HOME_PATH, LOGIN_PATH } from './route-paths';

export interface AppPages {
  login: RouteComponent;
  /** The desk, loaded on the way to it (a chunk of its own). */
  home: () => Promise<RouteComponent>;
}

export function createAppRouter(pages: AppPages, history = createWebHistory('/')): Router {
  return createRouter({
    history,
    routes: [
      { path: LOGIN_PATH, name: 'login', component: pages.login, meta: { public: true } },
      { path: HOME_PATH, name: 'home', component: pages.home },
      { path: '/:pathMatch(.*)*', redirect: HOME_PATH },
    ],
  });
}
