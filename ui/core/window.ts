// Window helpers over the host bridge (layouts are layout-switch.ts's). None
// of them throws: a failed window operation is logged and the UI goes on.
import { ref } from 'vue';
import { hostWindow, isInHost } from './host';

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

export const closeWindow = () => attempt('closeWindow', hostWindow.close, null);
export const minimizeWindow = () => attempt('minimizeWindow', hostWindow.minimize, null);
export const toggleMaximizeWindow = () => attempt('toggleMaximizeWindow', hostWindow.toggleMaximize, null);
export const isMaximized = () => attempt('isMaximized', async () => (await hostWindow.isMaximized()) === true, false);

export async function showWindow(): Promise<void> {
  if (!isInHost()) return;
  await attempt('showWindow', hostWindow.show, null);
}
