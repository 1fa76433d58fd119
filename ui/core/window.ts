// Window layouts and helpers over the host bridge. None of them throws: a
// failed window operation is logged and the UI goes on.
import { ref } from 'vue';
import { hostWindow, isInHost, type WindowLayout } from './host';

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

/** True while the window changes layout; the root covers the page meanwhile. */
export const appSwitching = ref(false);

async function attempt<T>(name: string, operation: () => Promise<T>, fallback: T): Promise<T> {
  try {
    return await operation();
  } catch (error) {
    console.warn(`[window] ${name} failed:`, error);
    return fallback;
  }
}

export const resizeForLogin = () => attempt('resizeForLogin', () => hostWindow.applyLayout(LOGIN_LAYOUT), null);
export const resizeForHome = () => attempt('resizeForHome', () => hostWindow.applyLayout(HOME_LAYOUT), null);
export const closeWindow = () => attempt('closeWindow', hostWindow.close, null);
export const minimizeWindow = () => attempt('minimizeWindow', hostWindow.minimize, null);
export const toggleMaximizeWindow = () => attempt('toggleMaximizeWindow', hostWindow.toggleMaximize, null);
export const isMaximized = () => attempt('isMaximized', async () => (await hostWindow.isMaximized()) === true, false);

export async function showWindow(): Promise<void> {
  if (!isInHost()) return;
  await attempt('showWindow', hostWindow.show, null);
}
