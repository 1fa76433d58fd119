// Opens a table's detail from a notice: at once when the table is in view,
// otherwise after switching the desk to the table's meal period and once its
// tables have loaded.
import { watch, type ComputedRef, type Ref } from 'vue';
import type { Id, MealOption, TableView } from '../../desk/types';

/** A switched-to meal period's tables are awaited this long at most. */
const WAIT_FOR_TABLES_MS = 15_000;

export interface TableOpenerInputs {
  allTables: ComputedRef<TableView[]>;
  activeMealId: Ref<Id | null>;
  mealOptions: ComputedRef<MealOption[]>;
  openDetail(table: TableView): void;
}

export function createTableOpener({ allTables, activeMealId, mealOptions, openDetail }: TableOpenerInputs) {
  let stopWaiting: (() => void) | null = null;

  /** The table with `code` of the meal period named `mealPeriodName` ("" for the one in view). */
  return function openTable(code: string, mealPeriodName: string): void {
    stopWaiting?.();
    const find = () => allTables.value.find((t) => t.code === code);
    const option = mealOptions.value.find((o) => o.label === mealPeriodName);
    if (!mealPeriodName || !option || option.id === activeMealId.value) {
      const table = find();
      if (table) openDetail(table);
      return;
    }
    activeMealId.value = option.id;
    const stop = watch(allTables, () => {
      const table = find();
      if (!table) return;
      done();
      openDetail(table);
    });
    const timer = setTimeout(() => done(), WAIT_FOR_TABLES_MS);
    const done = () => {
      stop();
      clearTimeout(timer);
      stopWaiting = null;
    };
    stopWaiting = done;
  };
}
