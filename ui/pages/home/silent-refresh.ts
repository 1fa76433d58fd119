// The desk's silent refreshes: on window focus at most once per
// FOCUS_REFRESH_MS, and the live view's, both never while the page is hidden,
// the window switches layout or the user works in a dialog.
import type { Ref } from 'vue';
import { createLiveRefresh } from './live-refresh';

export const FOCUS_REFRESH_MS = 10_000;

export interface SilentRefreshInputs {
  appSwitching: Ref<boolean>;
  /** A dialog the user works in is open. */
  working: () => boolean;
  /** Reloads tables, statistics and the day's rows without the loading overlay. */
  refresh: () => void;
}

export function createSilentRefresh({ appSwitching, working, refresh }: SilentRefreshInputs) {
  let lastRefresh = 0;

  const mayRefresh = () => !document.hidden && !appSwitching.value && !working();

  // The focus refresh and the live view share this path and its time stamp.
  function refreshNow(): void {
    lastRefresh = Date.now();
    live.restart();
    refresh();
  }

  const live = createLiveRefresh(() => {
    if (mayRefresh()) refreshNow();
  });

  function onWindowFocus(): void {
    if (!mayRefresh()) return;
    if (Date.now() - lastRefresh < FOCUS_REFRESH_MS) return;
    refreshNow();
  }

  return {
    onWindowFocus,
    /** A refresh asked for by the user (F5): at once, whatever the last one. */
    refreshNow,
    start(): void {
      window.addEventListener('focus', onWindowFocus);
      live.start();
    },
    stop(): void {
      window.removeEventListener('focus', onWindowFocus);
      live.stop();
    },
  };
}
