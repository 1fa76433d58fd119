// Runs tasks so that only the newest run of a runner delivers: older runs end
// as stale, and with abortPrevious their requests are cancelled outright. The
// desk's one way of dropping answers that were overtaken.

export type RunResult<T> = { stale: false; data: T } | { stale: true };

export interface LatestRunner {
  run<T>(task: (signal?: AbortSignal) => Promise<T>): Promise<RunResult<T>>;
  /** Cancels the current run's request, if it has a signal; the run ends stale either way. */
  abort(): void;
}

export function createLatestRunner({ abortPrevious = true }: { abortPrevious?: boolean } = {}): LatestRunner {
  let counter = 0;
  let current: AbortController | null = null;

  async function run<T>(task: (signal?: AbortSignal) => Promise<T>): Promise<RunResult<T>> {
    if (abortPrevious) current?.abort();
    const number = ++counter;
    const handle = abortPrevious ? new AbortController() : null;
    current = handle;
    const isNewest = () => number === counter;
    try {
      const data = await task(handle?.signal);
      return isNewest() ? { stale: false, data } : { stale: true };
    } catch (error) {
      if (!isNewest() || handle?.signal.aborted) return { stale: true };
      throw error;
    } finally {
      if (isNewest()) current = null;
    }
  }

  function abort(): void {
    counter++;
    current?.abort();
    current = null;
  }

  return { run, abort };
}
