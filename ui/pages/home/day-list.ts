// The day-list dialog's rows: it opens on the rows the timeline already has,
// and a search fetches another date; only the newest search counts, and
// opening the dialog again drops a search still running. The rows shown can be
// printed as the day sheet or saved as a CSV file.
import { ref, shallowRef, type ComputedRef, type Ref } from 'vue';
import { toast } from '../../core/feedback';
import { printPage, saveTextFile } from '../../core/page-output';
import { buildDayCsv, dayCsvFileName } from '../../desk/day-sheet';
import { getDayReservationList } from '../../desk/desk-api';
import { createLatestRunner } from '../../desk/latest-runner';
import type { DateKey, Id, Reservation } from '../../desk/types';

export interface DayListInputs {
  restaurantId: ComputedRef<Id | null>;
  /** The active date's rows, as the timeline shows them. */
  dailyReservations: Ref<Reservation[]>;
  /** The desk's active date: the timeline's rows are of it. */
  activeDate: Ref<DateKey>;
  /** The current store's name, for the sheet and the file name. */
  storeName: ComputedRef<string>;
  show: Ref<boolean>;
}

export function createDayList({ restaurantId, dailyReservations, activeDate, storeName, show }: DayListInputs) {
  const rows: Ref<Reservation[]> = shallowRef([]);
  /** The date the shown rows are of (the picker may already name another). */
  const rowsDate = ref<DateKey>(activeDate.value);
  const loading = ref(false);
  const search = createLatestRunner({ abortPrevious: false });

  /** Shows the rows the timeline already has; no request. */
  function open(): void {
    search.abort();
    loading.value = false;
    rows.value = [...dailyReservations.value];
    rowsDate.value = activeDate.value;
    show.value = true;
  }

  /** Silent: a failed search shows an empty list. */
  async function searchDate(date: DateKey): Promise<void> {
    const restaurant = restaurantId.value;
    if (restaurant === null) {
      search.abort();
      rows.value = [];
      rowsDate.value = date;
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
    rowsDate.value = date;
    loading.value = false;
  }

  /** The day sheet through the print dialog (the sheet is on the page while the dialog is open). */
  function print(): Promise<void> {
    return printPage();
  }

  let exporting = false;
  /** The shown rows as a CSV file where the user chooses. */
  async function exportCsv(): Promise<void> {
    if (exporting) return;
    exporting = true;
    try {
      const outcome = await saveTextFile(buildDayCsv(rowsDate.value, rows.value), dayCsvFileName(storeName.value, rowsDate.value));
      if (outcome.saved) toast.success('已导出');
    } catch (error) {
      console.warn('[export] the file was not saved:', error);
      toast.error('导出失败，文件未保存');
    } finally {
      exporting = false;
    }
  }

  return { rows, rowsDate, loading, open, search: searchDate, print, exportCsv };
}
