// The day-list dialog's rows: it opens on the rows the timeline already has,
// and a search fetches another date; only the newest search counts, and
// opening the dialog again drops a search still running.
import { ref, shallowRef, type ComputedRef, type Ref } from 'vue';
import { getDayReservationList } from '../../desk/desk-api';
import { createLatestRunner } from '../../desk/latest-runner';
import type { DateKey, Id, Reservation } from '../../desk/types';

export interface DayListInputs {
  restaurantId: ComputedRef<Id | null>;
  /** The active date's rows, as the timeline shows them. */
  dailyReservations: Ref<Reservation[]>;
  show: Ref<boolean>;
}

export function createDayList({ restaurantId, dailyReservations, show }: DayListInputs) {
  const rows: Ref<Reservation[]> = shallowRef([]);
  const loading = ref(false);
  const search = createLatestRunner({ abortPrevious: false });

  /** Shows the rows the timeline already has; no request. */
  function open(): void {
    search.abort();
    loading.value = false;
    rows.value = [...dailyReservations.value];
    show.value = true;
  }

  /** Silent: a failed search shows an empty list. */
  async function searchDate(date: DateKey): Promise<void> {
    const restaurant = restaurantId.value;
    if (restaurant === null) {
      search.abort();
      rows.value = [];
      loading.value = false;
      return;
    }
    loading.value = true;
    let found: Reservation[] = [];
    try {
      const result = await search.run(() => getDayReservationList({ restaurantId: restaurant, date }));
      if (result.stale) return;
      found = result.data;
    } catch {
      // silent: an empty list
    }
    rows.value = found;
    loading.value = false;
  }

  return { rows, loading, open, search: searchDate };
}
