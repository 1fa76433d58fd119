// The tables a booking can take: loaded per opening and per change of date,
// meal period or store through the dialog's own runner, so that only the
// newest answer counts and an older request is cancelled.
import { ref, shallowRef, type Ref, type ShallowRef } from 'vue';
import { hasId } from '../../core/ids';
import { findFreeTable, pickerAreas, stillChoosable, toggleChoice, type BookingTableOption, type PickerArea } from '../../desk/booking';
import type { CallOptions, ContextQuery } from '../../desk/desk-api';
import { createLatestRunner } from '../../desk/latest-runner';
import type { CategoryWithTables, DateKey, Id } from '../../desk/types';

/** The store's tables of a date and meal period, each marked taken or not (the page hands it in). */
export type TableTreeLoader = (query: ContextQuery, options: CallOptions) => Promise<CategoryWithTables[] | null>;

export interface BookingTablesInputs {
  load: TableTreeLoader;
  shown: () => boolean;
  restaurantId: () => Id | null;
  date: () => DateKey;
  mealPeriodId: () => Id | null;
  /** Name of the area whose tab opens first. */
  activeArea: () => string;
}

export interface BookingTables {
  areas: ShallowRef<PickerArea[]>;
  chosen: ShallowRef<BookingTableOption[]>;
  activeAreaId: Ref<Id | null>;
  loading: Ref<boolean>;
  /** A fresh start: nothing chosen or loaded, a table to choose once loaded. */
  reset(options: { presetCode: string; activeAreaId: Id | null }): void;
  load(): Promise<void>;
  toggle(table: BookingTableOption): void;
  /** Cancels the request under way (the dialog goes away). */
  abort(): void;
}

export function createBookingTables(inputs: BookingTablesInputs): BookingTables {
  const areas = shallowRef<PickerArea[]>([]);
  const chosen = shallowRef<BookingTableOption[]>([]);
  const activeAreaId = ref<Id | null>(null);
  const loading = ref(false);
  let presetCode = '';
  const runner = createLatestRunner();

  function reset(options: { presetCode: string; activeAreaId: Id | null }): void {
    chosen.value = [];
    areas.value = [];
    presetCode = options.presetCode;
    activeAreaId.value = options.activeAreaId;
  }

  function settle(loaded: PickerArea[]): void {
    areas.value = loaded;
    chosen.value = stillChoosable(chosen.value, loaded);
    if (!loaded.some((area) => area.id === activeAreaId.value)) {
      const wanted = inputs.activeArea();
      activeAreaId.value = (loaded.find((area) => area.name === wanted) ?? loaded[0])?.id ?? null;
    }
    if (presetCode) {
      const preset = findFreeTable(loaded, presetCode);
      if (preset) chosen.value = [preset];
      presetCode = '';
    }
  }

  async function load(): Promise<void> {
    const restaurantId = inputs.restaurantId();
    const mealPeriodId = inputs.mealPeriodId();
    if (!inputs.shown() || restaurantId === null || !hasId(mealPeriodId)) {
      runner.abort();
      areas.value = [];
      loading.value = false;
      return;
    }
    loading.value = true;
    const query = { restaurantId, date: inputs.date(), mealPeriodId };
    try {
      const result = await runner.run((signal) => inputs.load(query, { signal }));
      if (result.stale) return; // a newer load owns the flag
      settle(pickerAreas(result.data));
    } catch {
      // Silent: the picker empties, the choice and a pending preset stay for the next load.
      areas.value = [];
    }
    loading.value = false;
  }

  return {
    areas,
    chosen,
    activeAreaId,
    loading,
    reset,
    load,
    toggle: (table) => {
      chosen.value = toggleChoice(chosen.value, table);
    },
    abort: () => runner.abort(),
  };
}
