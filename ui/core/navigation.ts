// The route guard (sign-in required, profile freshness, no-restaurant refusal) and
// the rule that sizes the window for the page just reached.
import type { NavigationGuardReturn, RouteLocationNormalized, Router } from 'vue-router';
import { toast } from './feedback';
import type { WindowLayouts } from './layout-switch';
import { isProfileStale, syncProfile } from './profile-sync';
import { LOGIN_PATH } from './route-paths';
import { useUserStore } from './user-store';

export const NO_RESTAURANT_WARNING = '您还没有创建餐厅，请先在移动端创建餐厅后再登录';

const toLogin = (to: RouteLocationNormalized) => ({ path: LOGIN_PATH, query: { redirect: to.fullPath } });

export async function authGuard(to: RouteLocationNormalized): Promise<NavigationGuardReturn> {
  if (to.meta.public) return true;
  const user = useUserStore();
  if (!user.isLoggedIn) return toLogin(to);
  if (!isProfileStale(user, Date.now())) return true;

  const outcome = await syncProfile(user);
  if (!outcome.ok) {
    if (!outcome.unauthorized) return true; // the client has shown why; keep the stored profile
    user.logout();
    return toLogin(to);
  }
  if (user.restaurants.length === 0) {
    user.logout();
    toast.warning(NO_RESTAURANT_WARNING);
    return { path: LOGIN_PATH };
  }
  return true;
}

export function installNavigation(router: Router, layouts: Pick<WindowLayouts, 'applyLayoutFor'>): void {
  router.beforeEach(authGuard);
  router.afterEach((to) => void layouts.applyLayoutFor(to.path));
}
