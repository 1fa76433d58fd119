// While the service cannot be reached the desk says so and tries again by
// itself, waiting longer after each attempt up to RETRY_MAX_MS; "立即重试"
// tries at once. The first answer ends it.
import { computed, watch } from 'vue';
import { connection } from '../../core/connection';

export const RETRY_FIRST_MS = 2000;
export const RETRY_MAX_MS = 30_000;

/** The wait before attempt `attempt` (0 for the first): doubling from RETRY_FIRST_MS, at most RETRY_MAX_MS. */
export const retryDelayMs = (attempt: number) => Math.min(RETRY_MAX_MS, RETRY_FIRST_MS * 2 ** attempt);

const hhmm = (ms: number) => {
  const d = new Date(ms);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
};

/** `retry` loads again what the desk shows (the silent refresh). */
export function createConnectionRetry(retry: () => void) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let attempt = 0;
  let running = false;

  const clear = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  function schedule(): void {
    clear();
    if (!running || !connection.down.value) return;
    timer = setTimeout(() => {
      timer = null;
      attempt++;
      schedule();
      retry();
    }, retryDelayMs(attempt));
  }

  watch(connection.down, (down) => {
    attempt = 0;
    if (down) schedule();
    else clear();
  });

  return {
    down: connection.down,
    /** "HH:mm" of the last successful request, "" before the first. */
    lastSync: computed(() => (connection.lastSuccessAt.value === null ? '' : hhmm(connection.lastSuccessAt.value))),
    retryNow(): void {
      attempt++;
      schedule();
      retry();
    },
    start(): void {
      running = true;
      attempt = 0;
      schedule();
    },
    stop(): void {
      running = false;
      clear();
    },
  };
}
