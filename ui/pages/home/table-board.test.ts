import { flushPromises } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref, type EffectScope } from 'vue';
import { toast } from '../../core/feedback';
import { useUserStore } from '../../core/user-store';
import { HOLD, installFakeDeskService, type DeskCall, type FakeDeskService } from '../../testing/fake-desk-service';
import { CATEGORY_REUSE_MS } from './loaded-tables';
import { createTableBoard, type TableBoard } from './table-board';
import type { CategoryWithTables, Id } from '../../desk/types';

vi.mock('../../core/feedback', () => ({ toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }));

const HALL = { id: 1, name: '大厅' };
const ROOMS = { id: 2, name: '包间' };
const STORES = [
  { id: 12, name: '滨江店', mealPeriods: [{ meal_period_id: 3, name: '午餐' }] },
  { id: 15, name: '湖畔店', mealPeriods: [{ meal_period_id: 3, name: '午餐' }] },
];

// Table names tell which request filled them: "<date>/<category>/<n>".
const tableOf = (call: DeskCall, categoryId: Id, n: number) => ({
  id: `${call.params.date}-${categoryId}-${n}`,
  name: `${call.params.date}/${categoryId}/${n}`,
  reservations: null,
});
const snapshotOf = (call: DeskCall, categories = [HALL, ROOMS]): CategoryWithTables[] =>
  categories.map((c) => ({ ...c, tables: [tableOf(call, c.id, 1), tableOf(call, c.id, 2)] }));

const CATEGORIES = 'GET /desktop/dining-tables/categories';
const SNAPSHOT = 'GET /desktop/dining-tables/categories-with-tables';
const LIST = 'GET /desktop/dining-tables/list';

/** One line per table request, in the order they went out. */
function requestLog(service: FakeDeskService): string[] {
  return service.calls
    .filter((c) => c.route !== CATEGORIES)
    .map((c) => {
      const p = c.params;
      const context = `${p.restaurantId}|${p.date}|${p.mealPeriodId}`;
      return c.route === SNAPSHOT ? `snapshot ${context}` : `list ${context} #${p.categoryId}`;
    });
}

let service: FakeDeskService;
let scope: EffectScope;
let board: TableBoard;
const date = ref('2025-03-08');
const meal = ref<Id | null>(3);
const onRefreshSide = vi.fn();

function codes(): string[][] {
  return board.sections.value.map((s) => s.tables.map((t) => t.code));
}

async function start(): Promise<void> {
  scope = effectScope();
  board = scope.run(() => createTableBoard({ activeDate: date, activeMealId: meal, onRefreshSide }))!;
  await flushPromises();
}

/** Starts in "category" mode with the context's snapshot loaded. */
async function startInCategoryMode(): Promise<void> {
  await start();
  board.layoutMode.value = 'category';
  await flushPromises();
  service.calls.length = 0;
}

beforeEach(() => {
  setActivePinia(createPinia());
  useUserStore().setRestaurants(STORES, 12);
  date.value = '2025-03-08';
  meal.value = 3;
  onRefreshSide.mockClear();
  service = installFakeDeskService({
    [CATEGORIES]: () => [HALL, ROOMS],
    [SNAPSHOT]: (call) => snapshotOf(call),
    [LIST]: (call) => [tableOf(call, call.params.categoryId as Id, 9)],
  });
});

afterEach(() => {
  scope?.stop();
  service.restore();
  vi.useRealTimers();
});

type Start = 'fresh' | 'all' | 'category';

interface RequestCase {
  name: string;
  from: Start;
  /** Changes the service's answers before the act. */
  prepare?: () => void;
  act: () => unknown;
  requests: string[];
}

describe('table requests per situation', () => {
  const failSnapshot = () => (service.routes[SNAPSHOT] = (call) => call.fail(500));
  const cases: RequestCase[] = [
    { name: 'creation in "all" mode', from: 'fresh', act: start, requests: ['snapshot 12|2025-03-08|3'] },
    { name: 'a new date in "all" mode', from: 'all', act: () => (date.value = '2025-03-09'), requests: ['snapshot 12|2025-03-09|3'] },
    { name: 'a new meal period in "all" mode', from: 'all', act: () => (meal.value = 4), requests: ['snapshot 12|2025-03-08|4'] },
    {
      name: 'a new restaurant in "all" mode',
      from: 'all',
      act: () => useUserStore().setRestaurants(STORES, 15),
      requests: ['snapshot 15|2025-03-08|3'],
    },
    {
      name: 'a new date in "category" mode: the snapshot fills the area, no list',
      from: 'category',
      act: () => (date.value = '2025-03-09'),
      requests: ['snapshot 12|2025-03-09|3'],
    },
    {
      name: 'a new date in "category" mode whose snapshot fails: the area list follows',
      from: 'category',
      prepare: failSnapshot,
      act: () => (date.value = '2025-03-09'),
      requests: ['snapshot 12|2025-03-09|3', 'list 12|2025-03-09|3 #1'],
    },
    {
      name: 'a new date in "category" mode whose snapshot lacks the area: the area list follows',
      from: 'category',
      prepare: () => (service.routes[SNAPSHOT] = (call) => snapshotOf(call, [ROOMS])),
      act: () => (date.value = '2025-03-09'),
      requests: ['snapshot 12|2025-03-09|3', 'list 12|2025-03-09|3 #1'],
    },
    { name: '"all" to "category" with the snapshot loaded', from: 'all', act: () => (board.layoutMode.value = 'category'), requests: [] },
    {
      name: '"category" to "all" always takes a new snapshot',
      from: 'category',
      act: () => (board.layoutMode.value = 'all'),
      requests: ['snapshot 12|2025-03-08|3'],
    },
    {
      name: 'an area change within 5 s of the snapshot',
      from: 'category',
      act: () => (board.area.value = '包间'),
      requests: [],
    },
    {
      name: 'two ensureTables for one context join one snapshot',
      from: 'fresh',
      prepare: () => (service.routes[SNAPSHOT] = () => HOLD),
      act: async () => {
        await start();
        void board.ensureTables();
      },
      requests: ['snapshot 12|2025-03-08|3'],
    },
    {
      name: 'no active meal period',
      from: 'fresh',
      prepare: () => (meal.value = null),
      act: start,
      requests: [],
    },
  ];

  it.each(cases)('$name', async ({ from, prepare, act, requests }) => {
    if (from === 'all') await start();
    if (from === 'category') await startInCategoryMode();
    service.calls.length = 0;
    prepare?.();
    await act();
    await flushPromises();
    expect(requestLog(service)).toEqual(requests);
  });
});

describe('answers that are no longer wanted', () => {
  it('drops the first date\'s snapshot when it arrives after the second date\'s', async () => {
    await start();
    service.routes[SNAPSHOT] = () => HOLD;
    date.value = '2025-03-09';
    await nextTick();
    date.value = '2025-03-10';
    await flushPromises();
    const [first, second] = service.callsTo(SNAPSHOT).slice(-2);
    second!.respond(snapshotOf(second!));
    await flushPromises();
    first!.respond(snapshotOf(first!));
    await flushPromises();

    expect(codes()).toEqual([
      ['2025-03-10/1/1', '2025-03-10/1/2'],
      ['2025-03-10/2/1', '2025-03-10/2/2'],
    ]);
    expect(board.loadingTables.value).toBe(false);
  });

  it('a failed snapshot after a context change shows no tables of the old context but failed areas, until a load succeeds', async () => {
    await start();
    service.routes[SNAPSHOT] = (call) => call.fail(500);
    date.value = '2025-03-09';
    await flushPromises();
    expect(codes()).toEqual([[], []]);
    expect(board.sections.value.map((s) => s.failed)).toEqual([true, true]);
    expect(board.loadingTables.value).toBe(false);

    await board.ensureTables({ forceSnapshot: true, silent: true }); // a focus refresh that fails again
    expect(board.sections.value.map((s) => s.failed)).toEqual([true, true]);

    service.routes[SNAPSHOT] = (call) => snapshotOf(call);
    await board.retry();
    expect(codes()[0]).toEqual(['2025-03-09/1/1', '2025-03-09/1/2']);
    expect(board.sections.value.map((s) => s.failed)).toEqual([false, false]);
  });

  it('keeps the categories of the current restaurant when an older store\'s answer arrives last', async () => {
    await start();
    service.routes[CATEGORIES] = () => HOLD;
    useUserStore().setRestaurants(STORES, 15);
    await nextTick();
    useUserStore().setRestaurants(STORES, 12);
    await flushPromises();
    const [forFifteen, forTwelve] = service.callsTo(CATEGORIES).slice(-2);
    forTwelve!.respond([HALL]);
    await flushPromises();
    forFifteen!.respond([{ id: 7, name: '湖景' }]);
    await flushPromises();
    expect(board.tableCategories.value).toEqual([HALL]);
  });

  it('a failed categories call is a failure, asked again with every load of the tables until it succeeds', async () => {
    service.routes[CATEGORIES] = (call) => call.fail(502);
    await start();
    expect(board.tableCategories.value).toEqual([]);
    expect(board.sections.value).toEqual([]);
    expect(board.categoriesFailed.value).toBe(true);

    date.value = '2025-03-09';
    await flushPromises();
    expect(service.callsTo(CATEGORIES)).toHaveLength(2);
    expect(board.categoriesFailed.value).toBe(true);

    service.routes[CATEGORIES] = () => [HALL, ROOMS];
    await board.ensureTables({ forceSnapshot: true, silent: true }); // the focus refresh
    expect(service.callsTo(CATEGORIES)).toHaveLength(3);
    expect(board.categoriesFailed.value).toBe(false);
    expect(codes()[0]).toEqual(['2025-03-09/1/1', '2025-03-09/1/2']);

    date.value = '2025-03-10';
    await flushPromises();
    expect(service.callsTo(CATEGORIES)).toHaveLength(3); // loaded once, not asked again
  });

  it('a failed categories call shows its toast on a load the user sees, not on a background retry', async () => {
    service.routes[CATEGORIES] = (call) => call.fail(502);
    vi.mocked(toast.error).mockClear();
    await start();
    expect(toast.error).toHaveBeenCalledTimes(1);
    await board.ensureTables({ forceSnapshot: true, silent: true });
    expect(toast.error).toHaveBeenCalledTimes(1);
    await board.retry();
    expect(service.callsTo(CATEGORIES)).toHaveLength(3);
    expect(toast.error).toHaveBeenCalledTimes(2);
  });

  it('switching restaurants in "category" mode never sends one restaurant\'s category with the other\'s id', async () => {
    await startInCategoryMode();
    service.routes[CATEGORIES] = () => HOLD;
    service.routes[SNAPSHOT] = (call) => snapshotOf(call, []);
    useUserStore().setRestaurants(STORES, 15);
    await flushPromises();
    expect(board.sections.value).toEqual([]); // the old restaurant's areas are gone at once
    expect(requestLog(service)).toEqual(['snapshot 15|2025-03-08|3']);

    service.callsTo(CATEGORIES).at(-1)!.respond([{ id: 7, name: '湖景' }]);
    await flushPromises();
    expect(requestLog(service)).toEqual(['snapshot 15|2025-03-08|3', 'list 15|2025-03-08|3 #7']);
    expect(codes()).toEqual([['2025-03-08/7/9']]);
  });
});

describe('areas in "category" mode', () => {
  it('reuses an area filled less than 5 s ago and fetches it after that', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    await startInCategoryMode();
    board.area.value = '包间';
    await flushPromises();
    expect(requestLog(service)).toEqual([]);

    board.area.value = '大厅';
    await flushPromises();
    vi.setSystemTime(Date.now() + CATEGORY_REUSE_MS + 1);
    board.area.value = '包间';
    await flushPromises();
    expect(requestLog(service)).toEqual(['list 12|2025-03-08|3 #2']);
    expect(codes()).toEqual([['2025-03-08/2/9']]);
  });

  it('an area name that names no category falls back to the first', async () => {
    await startInCategoryMode();
    board.area.value = '不存在';
    await flushPromises();
    expect(board.sections.value.map((s) => s.name)).toEqual(['大厅']);
  });
});

describe('refreshTables', () => {
  it('reloads only the acted-on area: empty under the overlay until its list arrives, then the side refresh', async () => {
    await start();
    service.calls.length = 0;
    service.routes[LIST] = () => HOLD;
    const done = board.refreshTables(2);
    await flushPromises();
    expect(codes()).toEqual([['2025-03-08/1/1', '2025-03-08/1/2'], []]);
    expect(board.loadingTables.value).toBe(true);
    expect(onRefreshSide).not.toHaveBeenCalled();

    service.callsTo(LIST)[0]!.respond([tableOf(service.calls[0]!, 2, 9)]);
    await done;
    expect(requestLog(service)).toEqual(['list 12|2025-03-08|3 #2']);
    expect(codes()[1]).toEqual(['2025-03-08/2/9']);
    expect(board.loadingTables.value).toBe(false);
    expect(onRefreshSide).toHaveBeenCalledTimes(1);
  });

  it('a failed area list marks that area failed, not empty, until its list arrives', async () => {
    await start();
    service.routes[LIST] = (call) => call.fail(500);
    await board.refreshTables(1);
    expect(codes()[0]).toEqual([]);
    expect(board.sections.value.map((s) => s.failed)).toEqual([true, false]);

    service.routes[LIST] = (call) => [tableOf(call, 1, 9)];
    await board.refreshTables(1);
    expect(board.sections.value.map((s) => s.failed)).toEqual([false, false]);
  });

  it('without an id takes a forced snapshot even while one for the context is in flight', async () => {
    service.routes[SNAPSHOT] = () => HOLD;
    await start();
    const done = board.refreshTables();
    await flushPromises();
    expect(requestLog(service)).toEqual(['snapshot 12|2025-03-08|3', 'snapshot 12|2025-03-08|3']);
    for (const call of service.callsTo(SNAPSHOT)) call.respond(snapshotOf(call));
    await done;
    expect(onRefreshSide).toHaveBeenCalledTimes(1);
    expect(board.loadingTables.value).toBe(false);
  });
});

describe('loading flag', () => {
  it('a silent forced refresh replaces the tables without the overlay', async () => {
    await start();
    service.routes[SNAPSHOT] = () => HOLD;
    const done = board.ensureTables({ forceSnapshot: true, silent: true });
    await flushPromises();
    expect(board.loadingTables.value).toBe(false);
    const call = service.callsTo(SNAPSHOT).at(-1)!;
    call.respond(snapshotOf({ ...call, params: { ...call.params, date: 'fresh' } }));
    await done;
    expect(codes()[0]).toEqual(['fresh/1/1', 'fresh/1/2']);
  });
});
