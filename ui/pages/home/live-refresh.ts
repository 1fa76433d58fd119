// The desk's live view: a refresh at most one period after the last one, so
// that what another terminal changed shows without a click.
export const LIVE_REFRESH_MS = 30_000;

export interface LiveRefresh {
  start(): void;
  stop(): void;
  /** A refresh has just run: the next tick is a whole period away. */
  restart(): void;
}

/** Calls `tick` every `periodMs` between start and stop; `tick` decides whether to refresh. */
export function createLiveRefresh(tick: () => void, periodMs = LIVE_REFRESH_MS): LiveRefresh {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let started = false;

  function arm(): void {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      arm();
      tick();
    }, periodMs);
  }

  return {
    start() {
      started = true;
      arm();
    },
    stop() {
      started = false;
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
    restart() {
      if (started) arm();
    },
  };
}
