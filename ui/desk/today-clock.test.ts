import { afterEach, describe, expect, it, vi } from 'vitest';
import { createTodayClock } from './today-clock';

describe('today clock', () => {
  afterEach(() => vi.useRealTimers());

  it('follows the clock within a minute, and at once when the page becomes visible', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 8, 23, 59, 30));
    const clock = createTodayClock();
    clock.start();
    const { todayKey } = clock;
    expect(todayKey.value).toBe('2025-03-08');

    vi.setSystemTime(new Date(2025, 2, 9, 0, 0, 10));
    expect(todayKey.value).toBe('2025-03-08');
    vi.advanceTimersByTime(60_000);
    expect(todayKey.value).toBe('2025-03-09');

    vi.setSystemTime(new Date(2025, 2, 10, 0, 0, 5));
    document.dispatchEvent(new Event('visibilitychange'));
    expect(todayKey.value).toBe('2025-03-10');
    clock.stop();
  });

  it('once stopped, neither the minute nor the page becoming visible changes it', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 8, 23, 59, 30));
    const clock = createTodayClock();
    clock.start();
    clock.stop();

    vi.setSystemTime(new Date(2025, 2, 9, 0, 0, 10));
    vi.advanceTimersByTime(5 * 60_000);
    document.dispatchEvent(new Event('visibilitychange'));
    expect(clock.todayKey.value).toBe('2025-03-08');
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('the clock\'s minute', () => {
  afterEach(() => vi.useRealTimers());

  it('turns with the whole minute, not a minute after the start', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 8, 12, 0, 45));
    const clock = createTodayClock();
    clock.start();
    expect(clock.minute.value).toBe(new Date(2025, 2, 8, 12, 0).getTime());
    vi.advanceTimersByTime(15_000);
    expect(clock.minute.value).toBe(new Date(2025, 2, 8, 12, 1).getTime());
    vi.advanceTimersByTime(60_000);
    expect(clock.minute.value).toBe(new Date(2025, 2, 8, 12, 2).getTime());
    clock.stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});
