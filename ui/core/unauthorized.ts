// The expired-session sign-out: the first unauthorized failure of a burst signs
// out, returns to the sign-in page and warns once; the rest only fail. Made at
// start-up with the router and handed to the HTTP client (setUnauthorizedHandler).
import type { Router } from 'vue-router';
import { UNAUTHORIZED_MESSAGE } from './api-error';
import { toast } from './feedback';
import { HOME_PATH, LOGIN_PATH } from './route-paths';
import { useUserStore } from './user-store';

export const UNAUTHORIZED_LATCH_MS = 1200;

export function createUnauthorizedSignOut(router: Router): (message?: string) => void {
  let latched = false;

  async function signOut(message: string): Promise<void> {
    useUserStore().logout();
    const current = router.currentRoute.value;
    if (current.path === LOGIN_PATH) return;
    const from = current.fullPath;
    const query = from && from !== HOME_PATH ? { redirect: from } : undefined;
    try {
      await router.replace({ path: LOGIN_PATH, query });
    } catch (error) {
      console.warn('[router] navigation to the sign-in page failed:', error);
    }
    toast.warning(message || UNAUTHORIZED_MESSAGE);
  }

  return function handleUnauthorized(message: string = UNAUTHORIZED_MESSAGE): void {
    if (latched) return;
    latched = true;
    void signOut(message).finally(() => {
      setTimeout(() => {
        latched = false;
      }, UNAUTHORIZED_LATCH_MS);
    });
  };
}
