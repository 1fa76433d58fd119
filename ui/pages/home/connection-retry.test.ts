import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { reportAnswer, reportNoAnswer } from '../../core/connection';
import { createConnectionRetry, retryDelayMs } from './connection-retry';

describe('retry delays', () => {
  it('double from 2 s and stop growing at 30 s', () => {
    expect([0, 1, 2, 3, 4, 5, 10].map(retryDelayMs)).toEqual([2000, 4000, 8000, 16_000, 30_000, 30_000, 30_000]);
  });
});

describe('retrying while the service cannot be reached', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    reportAnswer(true);
  });
  afterEach(() => vi.useRealTimers());

  /** Times of the retries within `ms`, from now. */
  function retriesWithin(retry: ReturnType<typeof vi.fn>, ms: number): number[] {
    const start = Date.now();
    const times: number[] = [];
    retry.mockImplementation(() => times.push(Date.now() - start));
    vi.advanceTimersByTime(ms);
    return times;
  }

  it('waits longer after each failed attempt, and stops at the first answer', async () => {
    const retry = vi.fn();
    const banner = createConnectionRetry(retry);
    banner.start();
    reportNoAnswer();
    await nextTick();
    expect(retriesWithin(retry, 61_000)).toEqual([2000, 6000, 14_000, 30_000, 60_000]);

    reportAnswer(false);
    await nextTick();
    expect(retriesWithin(retry, 120_000)).toEqual([]);
    banner.stop();
  });

  it('"立即重试" tries at once and the next attempt waits longer', async () => {
    const retry = vi.fn();
    const banner = createConnectionRetry(retry);
    banner.start();
    reportNoAnswer();
    await nextTick();
    banner.retryNow();
    expect(retry).toHaveBeenCalledTimes(1);
    expect(retriesWithin(retry, 10_000)).toEqual([4000]);
    banner.stop();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('names the time of the last successful request', () => {
    vi.setSystemTime(new Date(2030, 0, 1, 14, 32, 50));
    reportAnswer(true);
    expect(createConnectionRetry(vi.fn()).lastSync.value).toBe('14:32');
  });
});
