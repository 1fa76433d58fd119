// The active date's statistics and reservations, cached per restaurant and date,
// and what the statistic cards and the timeline show of them.
import { computed, ref, shallowRef, watch, type ComputedRef, type Ref } from 'vue';
import { useCurrentRestaurantId } from './current-restaurant';
import { getDayReservationList, getTableStatistics, type CallOptions, type DayQuery } from '../../desk/desk-api';
import { createLatestRunner } from '../../desk/latest-runner';
import { knownStatus } from '../../desk/status';
import type { DateKey, Id, Reservation, StatCard, TableStatistics, TimelineItem } from '../../desk/types';

/** A cached answer is served without a request for this long. */
export const SUMMARY_CACHE_MS = 120_000;

export interface LoadOptions {
  force?: boolean;
}

export interface DaySummary {
  STATS: ComputedRef<StatCard[]>;
  TIMELINE: ComputedRef<TimelineItem[]>;
  dailyReservations: Ref<Reservation[]>;
  /** The active date's reservations are being loaded and none of that date are shown yet. */
  dailyLoading: Ref<boolean>;
  loadStats(options?: LoadOptions): Promise<void>;
  loadDailyReservations(options?: LoadOptions): Promise<void>;
  /** Cancels both loads' requests; the page is going away. */
  abort(): void;
  /** The current restaurant's reservations of `date` as last loaded, of any age; none when never loaded. */
  reservationsOn(date: DateKey): readonly Reservation[];
}

export interface DaySummaryInputs {
  activeDate: Ref<DateKey>;
  /** Every list of reservations the service answers for the current restaurant and date (not the ones served from the cache). */
  onReservationsAnswer?: (restaurantId: Id, date: DateKey, list: Reservation[]) => void;
}

const countOrDash = (n: number | null | undefined) => n ?? '-';

export function statCards(stats: TableStatistics | null): StatCard[] {
  return [
    { key: 'booked', label: '今日预订', value: countOrDash(stats?.reservedCount), extra: '', tone: 'green' },
    { key: 'seated', label: '已到店', value: countOrDash(stats?.checkedInCount), extra: '', tone: 'green' },
    {
      key: 'empty',
      label: '空闲桌',
      value: countOrDash(stats?.idleTableCount),
      extra: stats ? `共 ${stats.totalTableCount ?? '-'} 桌` : '',
      tone: 'gray',
    },
  ];
}

export function timelineItem(reservation: Reservation): TimelineItem {
  return {
    id: reservation.id,
    time: (reservation.reservationTime ?? '').slice(0, 5),
    guest: reservation.customerName ?? '',
    code: reservation.diningTable?.name ?? '',
    people: reservation.partySize ? `${reservation.partySize} 人` : '',
    status: reservation.status,
    statusText: knownStatus(reservation.status)?.statusText ?? '',
  };
}

/**
 * One cached, latest-only load: a fresh cache entry is served at once, else the
 * service is asked; a failure falls back to the entry of any age. The target
 * only ever holds the current restaurant and date's value: while that is
 * loading it holds the entry of any age, or `empty` with `loading` set.
 */
function cachedLoad<T>(
  target: Ref<T>,
  empty: T,
  fetch: (query: DayQuery, options: CallOptions) => Promise<T>,
  key: () => { restaurantId: Id | null; date: DateKey },
  onAnswer: (restaurantId: Id, date: DateKey, value: T) => void = () => {},
) {
  const cache = new Map<string, { at: number; value: T }>();
  const runner = createLatestRunner();
  const textOf = (k: { restaurantId: Id | null; date: DateKey }) => `${k.restaurantId}|${k.date}`;
  const loading = ref(false);
  // Whose value the target holds: '' for none.
  let shownKey = '';
  const show = (k: string, value: T) => {
    target.value = value;
    shownKey = k;
  };

  const load = async ({ force = false }: LoadOptions = {}): Promise<void> => {
    const { restaurantId, date } = key();
    if (restaurantId === null) {
      runner.abort();
      show('', empty);
      loading.value = false;
      return;
    }
    const cacheKey = textOf({ restaurantId, date });
    const entry = cache.get(cacheKey);
    if (!force && entry && Date.now() - entry.at < SUMMARY_CACHE_MS) {
      runner.abort(); // an older request must not overwrite what is served now
      show(cacheKey, entry.value);
      loading.value = false;
      return;
    }
    // Another date's or restaurant's value must not stand under this one's title.
    if (shownKey !== cacheKey) {
      if (entry) show(cacheKey, entry.value);
      else show('', empty);
    }
    loading.value = shownKey !== cacheKey;
    const stillCurrent = () => textOf(key()) === cacheKey;
    try {
      const result = await runner.run((signal) => fetch({ restaurantId, date }, { signal }));
      if (result.stale) return;
      cache.set(cacheKey, { at: Date.now(), value: result.data });
      if (stillCurrent()) {
        show(cacheKey, result.data);
        onAnswer(restaurantId, date, result.data);
      }
    } catch {
      if (!stillCurrent()) return;
      const fallback = cache.get(cacheKey);
      if (fallback) show(cacheKey, fallback.value);
    }
    if (stillCurrent()) loading.value = false;
  };
  const cached = (k: { restaurantId: Id | null; date: DateKey }) => cache.get(textOf(k))?.value;
  return { load, loading, abort: runner.abort, cached };
}

export function createDaySummary({ activeDate, onReservationsAnswer }: DaySummaryInputs): DaySummary {
  const restaurantId = useCurrentRestaurantId();
  const statistics = shallowRef<TableStatistics | null>(null);
  const dailyReservations = shallowRef<Reservation[]>([]);
  const context = () => ({ restaurantId: restaurantId.value, date: activeDate.value });

  const stats = cachedLoad(
    statistics,
    null,
    async (query, options) => (await getTableStatistics(query, options)) || null,
    context,
  );
  const reservations = cachedLoad(dailyReservations, [], getDayReservationList, context, onReservationsAnswer);

  watch(
    [restaurantId, activeDate],
    () => {
      void stats.load();
      void reservations.load();
    },
    { immediate: true },
  );

  return {
    STATS: computed(() => statCards(statistics.value)),
    TIMELINE: computed(() => dailyReservations.value.map(timelineItem)),
    dailyReservations,
    dailyLoading: reservations.loading,
    loadStats: stats.load,
    loadDailyReservations: reservations.load,
    abort: () => {
      stats.abort();
      reservations.abort();
    },
    reservationsOn: (date) => reservations.cached({ restaurantId: restaurantId.value, date }) ?? [],
  };
}
