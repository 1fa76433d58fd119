// The tables a booking can take: loaded per opening and per change of date,
// meal period or restaurant through the dialog's own runner, so that only the
// newest answer counts and an older request is cancelled.
import { ref, shallowRef, type Ref, type ShallowRef } from 'vue';
import { hasId } from '../../core/ids';
import { findFreeTable, pickerCategories, stillChoosable, toggleChoice, type TableOption, type PickerCategory } from '../../desk/new-reservation';
import type { CallOptions, ContextQuery } from '../../desk/desk-api';
import { createLatestRunner } from '../../desk/latest-runner';
import type { CategoryWithTables, DateKey, Id } from '../../desk/types';

/** The restaurant's tables of a date and meal period, each marked taken or not (the page hands it in). */
export type TableTreeLoader = (query: ContextQuery, options: CallOptions) => Promise<CategoryWithTables[] | null>;

export interface TableOptionsInputs {
  load: TableTreeLoader;
  shown: () => boolean;
  restaurantId: () => Id | null;
  date: () => DateKey;
  mealPeriodId: () => Id | null;
  /** Name of the category whose tab opens first. */
  activeCategoryName: () => string;
}

export interface TableOptions {
  categories: ShallowRef<PickerCategory[]>;
  chosen: ShallowRef<TableOption[]>;
  activeCategoryId: Ref<Id | null>;
  loading: Ref<boolean>;
  /** Codes of the chosen or preset tables that a load found taken and dropped. */
  taken: ShallowRef<string[]>;
  /** A fresh start: nothing chosen or loaded, a table to choose once loaded. */
  reset(options: { presetCode: string; activeCategoryId: Id | null }): void;
  load(): Promise<void>;
  toggle(table: TableOption): void;
  /** Cancels the request under way (the dialog goes away). */
  abort(): void;
}

const isTaken = (categories: PickerCategory[], id: Id) =>
  categories.some((c) => c.tables.some((t) => t.id === id && t.isReserved));

export function createTableOptions(inputs: TableOptionsInputs): TableOptions {
  const categories = shallowRef<PickerCategory[]>([]);
  const chosen = shallowRef<TableOption[]>([]);
  const activeCategoryId = ref<Id | null>(null);
  const loading = ref(false);
  const taken = shallowRef<string[]>([]);
  let presetCode = '';
  const runner = createLatestRunner();

  function reset(options: { presetCode: string; activeCategoryId: Id | null }): void {
    chosen.value = [];
    categories.value = [];
    taken.value = [];
    presetCode = options.presetCode;
    activeCategoryId.value = options.activeCategoryId;
  }

  function settle(loaded: PickerCategory[]): void {
    categories.value = loaded;
    const kept = stillChoosable(chosen.value, loaded);
    // A table taken meanwhile leaves the choice, and the dialog says so.
    const droppedTaken = chosen.value.filter((t) => !kept.includes(t) && isTaken(loaded, t.id)).map((t) => t.code);
    chosen.value = kept;
    if (!loaded.some((category) => category.id === activeCategoryId.value)) {
      const wanted = inputs.activeCategoryName();
      activeCategoryId.value = (loaded.find((category) => category.name === wanted) ?? loaded[0])?.id ?? null;
    }
    if (presetCode) {
      const preset = findFreeTable(loaded, presetCode);
      if (preset) chosen.value = [preset];
      else if (loaded.some((c) => c.tables.some((t) => t.code === presetCode))) droppedTaken.push(presetCode);
      presetCode = '';
    }
    taken.value = droppedTaken;
  }

  async function load(): Promise<void> {
    const restaurantId = inputs.restaurantId();
    const mealPeriodId = inputs.mealPeriodId();
    if (!inputs.shown() || restaurantId === null || !hasId(mealPeriodId)) {
      runner.abort();
      categories.value = [];
      loading.value = false;
      return;
    }
    loading.value = true;
    const query = { restaurantId, date: inputs.date(), mealPeriodId };
    try {
      const result = await runner.run((signal) => inputs.load(query, { signal }));
      if (result.stale) return; // a newer load owns the flag
      settle(pickerCategories(result.data));
    } catch {
      // Silent: the picker empties, the choice and a pending preset stay for the next load.
      categories.value = [];
    }
    loading.value = false;
  }

  return {
    categories,
    chosen,
    activeCategoryId,
    loading,
    taken,
    reset,
    load,
    toggle: (table) => {
      chosen.value = toggleChoice(chosen.value, table);
      taken.value = [];
    },
    abort: () => runner.abort(),
  };
}
