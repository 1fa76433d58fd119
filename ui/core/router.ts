// Routes of the UI. The guard and the after-navigation rule are installed at
// start-up (navigation.ts), which keeps this module free of service imports.
import { createRouter, createWebHistory, type RouteRecordRaw } from 'vue-router';
// The sign-in page is the first page of most starts: bundled with the entry so
// that showing it waits for no second script.
import Login from '../pages/Login.vue';

declare module 'vue-router' {
  interface RouteMeta {
    public?: boolean;
  }
}

export const LOGIN_PATH = '/login';
export const HOME_PATH = '/';

/** The desk is a chunk of its own, loaded on the way to it or ahead of time. */
export const loadDesk = () => import('../pages/Home.vue');

export const routes: RouteRecordRaw[] = [
  { path: LOGIN_PATH, name: 'login', component: Login, meta: { public: true } },
  { path: HOME_PATH, name: 'home', component: loadDesk },
  { path: '/:pathMatch(.*)*', redirect: HOME_PATH },
];

export const router = createRouter({ history: createWebHistory('/'), routes });
