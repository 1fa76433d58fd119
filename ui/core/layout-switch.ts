// Moves between the sign-in and desk layouts while the window is visible: the
// window is resized behind a plain mask, then the new page is shown.
import { nextTick } from 'vue';
import type { RouteLocationRaw } from 'vue-router';
import { isInHost } from './host';
import { router } from './router';
import { appSwitching, resizeForHome, resizeForLogin } from './window';

export type LayoutName = 'home' | 'login';

export async function switchLayout(layout: LayoutName, to: RouteLocationRaw): Promise<void> {
  const masked = isInHost();
  if (masked) {
    appSwitching.value = true;
    await nextTick(); // the mask is on the page before the window changes size
  }
  try {
    await (layout === 'home' ? resizeForHome() : resizeForLogin());
    // A guard that sends the navigation elsewhere has the last word.
    await router.replace(to);
    await nextTick();
  } finally {
    if (masked) appSwitching.value = false;
  }
}
