// The tables of the current restaurant, date and meal period: one snapshot
// fills every category, one list call refreshes one category, and answers that
// belong to a superseded context or request are dropped.
import { computed, ref, shallowRef, watch, type ComputedRef, type Ref } from 'vue';
import { useCurrentRestaurantId } from './current-restaurant';
import { getCategoriesWithTables, getTableCategories, getTableList } from '../../desk/desk-api';
import { createLatestRunner, type LatestRunner } from '../../desk/latest-runner';
import { tablesOf, toTableView } from '../../desk/table-view';
import type { DateKey, Id, LayoutMode, TableCategory, TableSection, TableView } from '../../desk/types';

/** A category filled more recently than this is not fetched again unless forced. */
export const CATEGORY_REUSE_MS = 5000;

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
  tableCategories: Ref<TableCategory[]>;
  areaOptions: ComputedRef<string[]>;
  area: Ref<string>;
  layoutMode: Ref<LayoutMode>;
  activeCategoryId: ComputedRef<Id | null>;
  sections: ComputedRef<TableSection[]>;
  allTables: ComputedRef<TableView[]>;
  loadingTables: Ref<boolean>;
  ensureTables(options?: EnsureOptions): Promise<void>;
  refreshTables(categoryId?: Id | null): Promise<void>;
}

export function createTableBoard({ activeDate, activeMealId, onRefreshSide }: TableBoardInputs): TableBoard {
  const restaurantId = useCurrentRestaurantId();

  const tableCategories = ref<TableCategory[]>([]);
  const area = ref('');
  const layoutMode = ref<LayoutMode>('all');
  // Replaced whole on every change: views observe the map, not its records.
  const tablesByCategory = shallowRef(new Map<Id, TableView[]>());
  const loadedAt = new Map<Id, number>();
  let scopeKey = '';
  let snapshotKey = '';
  const loadingTables = ref(false);

  let inFlightSnapshot: { key: string; request: Promise<void> } | null = null;
  const inFlightCategories = new Map<string, Promise<void>>();
  // Only the newest answer of each kind counts, and only for the context it was asked in.
  const snapshotRunner = createLatestRunner({ abortPrevious: false });
  const categoryRunners = new Map<Id, LatestRunner>();
  const categoryRunner = (id: Id) => categoryRunners.get(id) ?? categoryRunners.set(id, createLatestRunner({ abortPrevious: false })).get(id)!;
  const runner = createLatestRunner({ abortPrevious: false });

  const contextKey = computed(() => `${restaurantId.value ?? ''}|${activeDate.value}|${activeMealId.value ?? ''}`);

  const areaOptions = computed(() => tableCategories.value.map((c) => c.name).filter((name) => !!name));
  const activeCategoryId = computed<Id | null>(() => {
    const categories = tableCategories.value;
    return (categories.find((c) => c.name === area.value) ?? categories[0])?.id ?? null;
  });
  const sectionOf = (c: TableCategory): TableSection => ({
    id: c.id,
    name: c.name,
    tables: tablesByCategory.value.get(c.id) ?? [],
  });
  const sections = computed<TableSection[]>(() => {
    if (layoutMode.value === 'all') return tableCategories.value.map(sectionOf);
    const active = tableCategories.value.find((c) => c.id === activeCategoryId.value);
    return active ? [sectionOf(active)] : [];
  });
  const allTables = computed(() => [...tablesByCategory.value.values()].flat());

  function reset(): void {
    tablesByCategory.value = new Map();
    loadedAt.clear();
    scopeKey = '';
    snapshotKey = '';
  }

  function fill(categoryId: Id, tables: TableView[]): void {
    const next = new Map(tablesByCategory.value);
    next.set(categoryId, tables);
    tablesByCategory.value = next;
    loadedAt.set(categoryId, Date.now());
  }

  function forget(categoryId: Id): void {
    const next = new Map(tablesByCategory.value);
    next.delete(categoryId);
    tablesByCategory.value = next;
    loadedAt.delete(categoryId);
  }

  function contextQuery() {
    return { restaurantId: restaurantId.value!, date: activeDate.value, mealPeriodId: activeMealId.value! };
  }

  function loadSnapshot(force: boolean): Promise<void> {
    const key = contextKey.value;
    if (!force && inFlightSnapshot?.key === key) return inFlightSnapshot.request;
    const query = contextQuery();
    const request = snapshotRunner.run(() => getCategoriesWithTables(query)).then(
      (result) => {
        if (result.stale || contextKey.value !== key) return;
        const answer = result.data;
        const now = Date.now();
        const next = new Map<Id, TableView[]>();
        loadedAt.clear();
        for (const category of Array.isArray(answer) ? answer : []) {
          next.set(
            category.id,
            tablesOf(category).map((t) => toTableView(t, category)),
          );
          loadedAt.set(category.id, now);
        }
        tablesByCategory.value = next;
        snapshotKey = key;
      },
      () => {
        if (contextKey.value === key) snapshotKey = '';
      },
    );
    const entry = { key, request };
    inFlightSnapshot = entry;
    return request.finally(() => {
      if (inFlightSnapshot === entry) inFlightSnapshot = null;
    });
  }

  function loadCategory(category: TableCategory, force: boolean): Promise<void> {
    const context = contextKey.value;
    const key = `${context}#${category.id}`;
    const joined = inFlightCategories.get(key);
    if (!force && joined) return joined;
    if (!force && Date.now() - (loadedAt.get(category.id) ?? -Infinity) < CATEGORY_REUSE_MS) return Promise.resolve();

    const query = { ...contextQuery(), categoryId: category.id };
    const request = categoryRunner(category.id)
      .run(() => getTableList(query))
      .then(
        (result) => {
          if (result.stale || contextKey.value !== context) return;
          fill(category.id, (Array.isArray(result.data) ? result.data : []).map((t) => toTableView(t, category)));
        },
        () => {
          if (contextKey.value === context) fill(category.id, []);
        },
      )
      .finally(() => {
        if (inFlightCategories.get(key) === request) inFlightCategories.delete(key);
      });
    inFlightCategories.set(key, request);
    return request;
  }

  async function ensureTables({ forceSnapshot = false, forceCategory = false, silent = false }: EnsureOptions = {}) {
    if (restaurantId.value === null || activeMealId.value === null) {
      reset();
      loadingTables.value = false;
      return;
    }
    const key = contextKey.value;
    if (scopeKey !== key) {
      reset();
      scopeKey = key;
    }
    const needSnapshot = forceSnapshot || snapshotKey !== key;
    if (!needSnapshot && layoutMode.value === 'all') return;
    if (!silent) loadingTables.value = true;
    const result = await runner.run(async () => {
      if (needSnapshot) await loadSnapshot(forceSnapshot);
      if (layoutMode.value !== 'category') return;
      const category = tableCategories.value.find((c) => c.id === activeCategoryId.value);
      if (category) await loadCategory(category, forceCategory);
    });
    if (!result.stale) loadingTables.value = false;
  }

  async function refreshTables(categoryId?: Id | null): Promise<void> {
    if (categoryId === undefined || categoryId === null) {
      await ensureTables({ forceSnapshot: true });
    } else {
      forget(categoryId);
      const category = tableCategories.value.find((c) => c.id === categoryId);
      if (category) {
        loadingTables.value = true;
        const result = await runner.run(() => loadCategory(category, true));
        if (!result.stale) loadingTables.value = false;
      }
    }
    onRefreshSide();
  }

  // The categories of the current restaurant. An answer for a restaurant that is no
  // longer current, or overtaken by a newer call, is dropped.
  const categoriesRunner = createLatestRunner({ abortPrevious: false });
  async function loadCategories(id: Id | null): Promise<void> {
    if (id === null) {
      categoriesRunner.abort();
      tableCategories.value = [];
      return;
    }
    let categories: TableCategory[] = [];
    try {
      const result = await categoriesRunner.run(() => getTableCategories(id));
      if (result.stale) return;
      if (Array.isArray(result.data)) categories = result.data;
    } catch {
      // the client has shown the error; no categories
    }
    if (restaurantId.value === id) tableCategories.value = categories;
  }

  watch(restaurantId, (id) => void loadCategories(id), { immediate: true });
  watch([restaurantId, activeMealId, activeDate], () => void ensureTables());
  watch(layoutMode, (mode) => {
    if (mode === 'all') void ensureTables({ forceSnapshot: true });
    else if (snapshotKey !== contextKey.value) void ensureTables();
  });
  watch(activeCategoryId, () => {
    if (layoutMode.value === 'category') void ensureTables();
  });
  void ensureTables();

  return {
    tableCategories,
    areaOptions,
    area,
    layoutMode,
    activeCategoryId,
    sections,
    allTables,
    loadingTables,
    ensureTables,
    refreshTables,
  };
}
