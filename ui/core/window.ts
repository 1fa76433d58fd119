// Window helpers over the host bridge (layouts and the switching mask are
// layout-switch.ts's). None of them throws: a failed window operation is
// logged and the UI goes on.
import { hostWindow, isInHost, listen } from './host';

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

/** The host's notice after every change of the window's size (maximise and restore included). */
export const WINDOW_RESIZED_EVENT = 'window:resized';

/**
 * Calls `handler` after every resize of the main window until the returned
 * stop is called. Outside the host, or when the host refuses, nothing is
 * subscribed (the failure is logged) and stop does nothing.
 */
export function onWindowResized(handler: () => void): () => void {
  let stopped = false;
  let unlisten: (() => Promise<void>) | null = null;
  const forget = (stop: () => Promise<void>) =>
    void stop().catch((error: unknown) => console.warn('[window] resize unsubscribe failed:', error));
  listen(WINDOW_RESIZED_EVENT, () => {
    if (!stopped) handler();
  }).then(
    (stop) => {
      // Stopped before the subscription was made: end it at once.
      if (stopped) forget(stop);
      else unlisten = stop;
    },
    (error: unknown) => console.warn('[window] resize subscribe failed:', error),
  );
  return () => {
    stopped = true;
    if (unlisten) forget(unlisten);
    unlisten = null;
  };
}
