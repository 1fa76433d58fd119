// The tables of the current restaurant, date and meal period as the table
// overview shows them: all categories, or the one the filter bar selects,
// loaded as the context, the mode or the category changes.
import { computed, ref, watch, type ComputedRef, type Ref } from 'vue';
import { createLatestRunner } from '../../desk/latest-runner';
import type { DateKey, Id, LayoutMode, TableCategory, TableSection, TableView } from '../../desk/types';
import { useCurrentRestaurantId } from './current-restaurant';
import { createLoadedTables } from './loaded-tables';
import { createTableCategories } from './table-categories';

export interface EnsureOptions {
  forceSnapshot?: boolean;
  forceCategory?: boolean;
  /** Keeps the loading overlay off (the focus refresh). */
  silent?: boolean;
}

export interface TableBoardInputs {
  activeDate: Ref<DateKey>;
  activeMealId: Ref<Id | null>;
  /** Called after every refreshTables. */
  onRefreshSide: () => void;
}

export interface TableBoard {
  tableCategories: ComputedRef<TableCategory[]>;
  /** The categories could not be loaded: the board knows no areas, which is not the same as having none. */
  categoriesFailed: Ref<boolean>;
  areaOptions: ComputedRef<string[]>;
  area: Ref<string>;
  layoutMode: Ref<LayoutMode>;
  activeCategoryId: ComputedRef<Id | null>;
  sections: ComputedRef<TableSection[]>;
  allTables: ComputedRef<TableView[]>;
  loadingTables: Ref<boolean>;
  ensureTables(options?: EnsureOptions): Promise<void>;
  refreshTables(categoryId?: Id | null): Promise<void>;
  /** Loads again whatever failed: the categories, the snapshot, the shown area. */
  retry(): Promise<void>;
}

export function createTableBoard({ activeDate, activeMealId, onRefreshSide }: TableBoardInputs): TableBoard {
  const restaurantId = useCurrentRestaurantId();
  const categories = createTableCategories(restaurantId);
  const tableCategories = categories.list;
  const area = ref('');
  const layoutMode = ref<LayoutMode>('all');
  const loadingTables = ref(false);
  // Only the newest load sets the loading overlay off.
  const runner = createLatestRunner({ abortPrevious: false });

  const contextKey = computed(() => `${restaurantId.value ?? ''}|${activeDate.value}|${activeMealId.value ?? ''}`);
  const tables = createLoadedTables({
    key: contextKey,
    query: () => ({ restaurantId: restaurantId.value!, date: activeDate.value, mealPeriodId: activeMealId.value! }),
  });

  const areaOptions = computed(() => tableCategories.value.map((c) => c.name).filter((name) => !!name));
  const activeCategoryId = computed<Id | null>(() => {
    const categories = tableCategories.value;
    return (categories.find((c) => c.name === area.value) ?? categories[0])?.id ?? null;
  });
  const sectionOf = (c: TableCategory): TableSection => ({
    id: c.id,
    name: c.name,
    tables: tables.byCategory.value.get(c.id) ?? [],
    failed: tables.failedIn(c.id),
  });
  const sections = computed<TableSection[]>(() => {
    if (layoutMode.value === 'all') return tableCategories.value.map(sectionOf);
    const active = tableCategories.value.find((c) => c.id === activeCategoryId.value);
    return active ? [sectionOf(active)] : [];
  });
  const allTables = computed(() => [...tables.byCategory.value.values()].flat());

  async function ensureTables({ forceSnapshot = false, forceCategory = false, silent = false }: EnsureOptions = {}) {
    if (restaurantId.value === null || activeMealId.value === null) {
      tables.clear();
      loadingTables.value = false;
      return;
    }
    const key = contextKey.value;
    tables.enter(key);
    // Categories that failed are asked for again with every load of the tables.
    const categoriesReady = categories.ensure({ silent });
    const needSnapshot = forceSnapshot || !tables.hasSnapshot(key);
    if (!needSnapshot && layoutMode.value === 'all') return categoriesReady;
    if (!silent) loadingTables.value = true;
    const result = await runner.run(async () => {
      await Promise.all([needSnapshot ? tables.loadSnapshot(forceSnapshot) : null, categoriesReady]);
      if (layoutMode.value !== 'category') return;
      // The category and the list query are read together, both of the current restaurant.
      const category = tableCategories.value.find((c) => c.id === activeCategoryId.value);
      if (category) await tables.loadCategory(category, forceCategory);
    });
    if (!result.stale) loadingTables.value = false;
  }

  async function refreshTables(categoryId?: Id | null): Promise<void> {
    if (categoryId === undefined || categoryId === null) {
      await ensureTables({ forceSnapshot: true });
    } else {
      tables.forget(categoryId);
      const category = tableCategories.value.find((c) => c.id === categoryId);
      if (category) {
        loadingTables.value = true;
        const result = await runner.run(() => tables.loadCategory(category, true));
        if (!result.stale) loadingTables.value = false;
      }
    }
    onRefreshSide();
  }

  function retry(): Promise<void> {
    return ensureTables({ forceSnapshot: layoutMode.value === 'all' });
  }

  watch([restaurantId, activeMealId, activeDate], () => void ensureTables());
  watch(layoutMode, (mode) => {
    if (mode === 'all') void ensureTables({ forceSnapshot: true });
    else if (!tables.hasSnapshot(contextKey.value)) void ensureTables();
  });
  watch(activeCategoryId, () => {
    if (layoutMode.value === 'category') void ensureTables();
  });
  void ensureTables();

  return {
    tableCategories,
    categoriesFailed: categories.failed,
    areaOptions,
    area,
    layoutMode,
    activeCategoryId,
    sections,
    allTables,
    loadingTables,
    ensureTables,
    refreshTables,
    retry,
  };
}
