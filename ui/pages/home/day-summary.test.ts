import { flushPromises } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, ref, type EffectScope } from 'vue';
import { useUserStore } from '../../core/user-store';
import { HOLD, installFakeDeskService, type FakeDeskService } from '../../testing/fake-desk-service';
import { createDaySummary, statCards, SUMMARY_CACHE_MS, timelineItem, type DaySummary } from './day-summary';
import type { Reservation } from '../../desk/types';

vi.mock('../../core/feedback', () => ({ toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }));

const STATS = 'GET /desktop/dining-tables/statistics';
const DAILY = 'GET /desktop/reservations/daily';
const STORES = [{ id: 12 }, { id: 15 }];

let service: FakeDeskService;
let scope: EffectScope;
let summary: DaySummary;
const date = ref('2025-03-08');
// Each answer carries the date it was asked for, and a serial number.
let served = 0;

const counts = () => summary.STATS.value.map((c) => c.value);
const requests = () => service.calls.map((c) => `${c.route.endsWith('statistics') ? 'stats' : 'daily'} ${c.params.restaurantId}|${c.params.date}`);

async function start(): Promise<void> {
  scope = effectScope();
  summary = scope.run(() => createDaySummary({ activeDate: date }))!;
  await flushPromises();
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  setActivePinia(createPinia());
  useUserStore().setRestaurants(STORES, 12);
  date.value = '2025-03-08';
  served = 0;
  service = installFakeDeskService({
    [STATS]: () => ({ reservedCount: ++served, checkedInCount: 1, idleTableCount: 30, totalTableCount: 40 }),
    [DAILY]: (call) => ({ list: [{ id: `${call.params.date}`, status: 1 }] }),
  });
});

afterEach(() => {
  scope?.stop();
  service.restore();
  vi.useRealTimers();
});

describe('summary caches', () => {
  it('loads both for the store and date at creation, and again for a new date', async () => {
    await start();
    date.value = '2025-03-09';
    await flushPromises();
    expect(requests()).toEqual(['stats 12|2025-03-08', 'daily 12|2025-03-08', 'stats 12|2025-03-09', 'daily 12|2025-03-09']);
    expect(summary.dailyReservations.value.map((r) => r.id)).toEqual(['2025-03-09']);
  });

  it.each([
    ['a revisit within two minutes is served from the cache', SUMMARY_CACHE_MS - 1, 1],
    ['a revisit after two minutes asks again', SUMMARY_CACHE_MS + 1, 3],
  ])('%s', async (_name, later, reservedCount) => {
    await start();
    date.value = '2025-03-09';
    await flushPromises();
    vi.setSystemTime(Date.now() + later);
    service.calls.length = 0;
    date.value = '2025-03-08';
    await flushPromises();
    expect(requests()).toHaveLength(reservedCount === 1 ? 0 : 2);
    expect(counts()[0]).toBe(reservedCount);
    expect(summary.dailyReservations.value.map((r) => r.id)).toEqual(['2025-03-08']);
  });

  it('a forced load asks the service even with a fresh entry', async () => {
    await start();
    await summary.loadStats({ force: true });
    await summary.loadDailyReservations({ force: true });
    expect(requests()).toHaveLength(4);
    expect(counts()[0]).toBe(2);
  });

  it('a failed request falls back to the cached answer of any age, else to "-"', async () => {
    await start();
    vi.setSystemTime(Date.now() + 10 * SUMMARY_CACHE_MS);
    service.routes[STATS] = (call) => call.fail(500);
    service.routes[DAILY] = (call) => call.fail(500);
    await summary.loadStats({ force: true });
    await summary.loadDailyReservations({ force: true });
    expect(counts()).toEqual([1, 1, 30]);
    expect(summary.dailyReservations.value).toHaveLength(1);

    date.value = '2025-03-10';
    await flushPromises();
    expect(counts()).toEqual(['-', '-', '-']);
    expect(summary.dailyReservations.value).toEqual([]);
  });

  it('a late answer for another date never replaces what is shown', async () => {
    await start();
    service.routes[STATS] = () => HOLD;
    service.routes[DAILY] = () => HOLD;
    date.value = '2025-03-09';
    await flushPromises();
    const [lateStats, lateDaily] = service.calls.slice(-2);
    date.value = '2025-03-08'; // fresh in the cache
    await flushPromises();
    lateStats!.respond({ reservedCount: 99 });
    lateDaily!.respond({ list: [{ id: 'late', status: 1 }] });
    await flushPromises();
    expect(counts()[0]).toBe(1);
    expect(summary.dailyReservations.value.map((r) => r.id)).toEqual(['2025-03-08']);
  });

  it('while a new date loads, nothing of the previous date is shown and the reservations read as loading', async () => {
    await start();
    expect(summary.dailyLoading.value).toBe(false);
    service.routes[STATS] = () => HOLD;
    service.routes[DAILY] = () => HOLD;
    date.value = '2025-03-09';
    await flushPromises();
    expect(counts()).toEqual(['-', '-', '-']);
    expect(summary.dailyReservations.value).toEqual([]);
    expect(summary.dailyLoading.value).toBe(true);

    const [stats, daily] = service.calls.slice(-2);
    stats!.respond({ reservedCount: 7 });
    daily!.respond({ list: [{ id: 'ninth', status: 1 }] });
    await flushPromises();
    expect(counts()[0]).toBe(7);
    expect(summary.dailyReservations.value.map((r) => r.id)).toEqual(['ninth']);
    expect(summary.dailyLoading.value).toBe(false);
  });

  it('a forced reload of the shown date keeps its figures while it runs', async () => {
    await start();
    service.routes[DAILY] = () => HOLD;
    void summary.loadDailyReservations({ force: true });
    await flushPromises();
    expect(summary.dailyReservations.value.map((r) => r.id)).toEqual(['2025-03-08']);
    expect(summary.dailyLoading.value).toBe(false);
  });

  it('a new load cancels the older request of the same kind', async () => {
    await start();
    service.routes[STATS] = () => HOLD;
    void summary.loadStats({ force: true });
    await flushPromises();
    void summary.loadStats({ force: true });
    await flushPromises();
    const [older, newer] = service.callsTo(STATS).slice(-2);
    expect(older!.aborted).toBe(true);
    expect(newer!.aborted).toBe(false);
  });

  it('without a store: no request, no statistics, no reservations', async () => {
    useUserStore().setRestaurants([]);
    await start();
    expect(service.calls).toEqual([]);
    expect(counts()).toEqual(['-', '-', '-']);
    expect(summary.dailyReservations.value).toEqual([]);
  });
});

describe('statistic cards', () => {
  it.each([
    ['with statistics', { reservedCount: 5, checkedInCount: 2, idleTableCount: 30, totalTableCount: 40 }, [5, 2, 30], '共 40 桌'],
    ['a zero count is shown', { reservedCount: 0, checkedInCount: 0, idleTableCount: 0, totalTableCount: 40 }, [0, 0, 0], '共 40 桌'],
    ['without statistics', null, ['-', '-', '-'], ''],
  ])('%s', (_name, stats, values, extra) => {
    const cards = statCards(stats);
    expect(cards.map((c) => [c.key, c.label, c.tone])).toEqual([
      ['booked', '今日预订', 'green'],
      ['seated', '已到店', 'green'],
      ['empty', '空闲桌', 'gray'],
    ]);
    expect(cards.map((c) => c.value)).toEqual(values);
    expect(cards.map((c) => c.extra)).toEqual(['', '', extra]);
  });
});

describe('timeline items', () => {
  it.each<[string, Partial<Reservation>, object]>([
    [
      'a full reservation; time cut to HH:mm',
      { reservationTime: '18:30:00', customerName: '王先生', partySize: 4, status: 2, diningTable: { name: 'A01' } },
      { time: '18:30', guest: '王先生', code: 'A01', people: '4 人', status: 2, statusText: '已到店' },
    ],
    ['missing values are empty', { status: 1 }, { time: '', guest: '', code: '', people: '', statusText: '已预订' }],
    ['a party size of 0 is not given', { partySize: 0, status: 3 }, { people: '', statusText: '已完成' }],
    ['an unknown code shows no text', { status: 4 }, { status: 4, statusText: '' }],
  ])('%s', (_name, reservation, expected) => {
    expect(timelineItem({ id: 1, status: 1, ...reservation })).toMatchObject(expected);
  });
});
