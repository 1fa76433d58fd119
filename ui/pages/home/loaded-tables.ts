// The tables loaded for one context (restaurant, date and meal period), by
// category: a snapshot fills every category, a list call refreshes one. A
// request for the same context or category joins the one under way; only the
// newest answer of each kind counts, and only while its context is current.
// A category whose tables could not be loaded is marked failed until a load
// fills it, so that it never passes for a category without tables.
import { ref, shallowRef, type ComputedRef } from 'vue';
import { getCategoriesWithTables, getTableList, type ContextQuery } from '../../desk/desk-api';
import { createLatestRunner, type LatestRunner } from '../../desk/latest-runner';
import { tablesOf, toTableView } from '../../desk/table-view';
import type { Id, TableCategory, TableView } from '../../desk/types';

/** A category filled more recently than this is not fetched again unless forced. */
export const CATEGORY_REUSE_MS = 5000;

export interface LoadedTablesContext {
  /** Restaurant, date and meal period as one text. */
  key: ComputedRef<string>;
  query: () => ContextQuery;
}

export function createLoadedTables(context: LoadedTablesContext) {
  // Replaced whole on every change: views observe the map, not its records.
  const byCategory = shallowRef(new Map<Id, TableView[]>());
  const loadedAt = new Map<Id, number>();
  // The context these tables belong to, and the one whose snapshot filled them.
  let scopeKey = '';
  let snapshotKey = '';
  // The newest snapshot of this context failed; categories it did not fill have no known tables.
  const snapshotFailed = ref(false);
  // Categories whose newest list call failed.
  const failedLists = shallowRef(new Set<Id>());

  let inFlightSnapshot: { key: string; request: Promise<void> } | null = null;
  const inFlightCategories = new Map<string, Promise<void>>();
  const snapshotRunner = createLatestRunner({ abortPrevious: false });
  const categoryRunners = new Map<Id, LatestRunner>();
  const categoryRunner = (id: Id) =>
    categoryRunners.get(id) ?? categoryRunners.set(id, createLatestRunner({ abortPrevious: false })).get(id)!;

  function clear(): void {
    byCategory.value = new Map();
    loadedAt.clear();
    scopeKey = '';
    snapshotKey = '';
    snapshotFailed.value = false;
    failedLists.value = new Set();
  }

  function markListFailed(categoryId: Id, failed: boolean): void {
    if (failedLists.value.has(categoryId) === failed) return;
    const next = new Set(failedLists.value);
    if (failed) next.add(categoryId);
    else next.delete(categoryId);
    failedLists.value = next;
  }

  /** Tables of another context are dropped before anything of this one is loaded. */
  function enter(key: string): void {
    if (scopeKey === key) return;
    clear();
    scopeKey = key;
  }

  function fill(categoryId: Id, tables: TableView[]): void {
    const next = new Map(byCategory.value);
    next.set(categoryId, tables);
    byCategory.value = next;
    loadedAt.set(categoryId, Date.now());
  }

  function forget(categoryId: Id): void {
    const next = new Map(byCategory.value);
    next.delete(categoryId);
    byCategory.value = next;
    loadedAt.delete(categoryId);
  }

  function loadSnapshot(force: boolean): Promise<void> {
    const key = context.key.value;
    if (!force && inFlightSnapshot?.key === key) return inFlightSnapshot.request;
    const query = context.query();
    const request = snapshotRunner.run(() => getCategoriesWithTables(query)).then(
      (result) => {
        if (result.stale || context.key.value !== key) return;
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
        byCategory.value = next;
        snapshotKey = key;
        snapshotFailed.value = false;
        failedLists.value = new Set();
      },
      () => {
        if (context.key.value !== key) return;
        snapshotKey = '';
        snapshotFailed.value = true;
      },
    );
    const entry = { key, request };
    inFlightSnapshot = entry;
    return request.finally(() => {
      if (inFlightSnapshot === entry) inFlightSnapshot = null;
    });
  }

  function loadCategory(category: TableCategory, force: boolean): Promise<void> {
    const contextKey = context.key.value;
    const key = `${contextKey}#${category.id}`;
    const joined = inFlightCategories.get(key);
    if (!force && joined) return joined;
    if (!force && Date.now() - (loadedAt.get(category.id) ?? -Infinity) < CATEGORY_REUSE_MS) return Promise.resolve();

    const query = { ...context.query(), categoryId: category.id };
    const request = categoryRunner(category.id)
      .run(() => getTableList(query))
      .then(
        (result) => {
          if (result.stale || context.key.value !== contextKey) return;
          fill(category.id, (Array.isArray(result.data) ? result.data : []).map((t) => toTableView(t, category)));
          markListFailed(category.id, false);
        },
        () => {
          if (context.key.value !== contextKey) return;
          forget(category.id);
          markListFailed(category.id, true);
        },
      )
      .finally(() => {
        if (inFlightCategories.get(key) === request) inFlightCategories.delete(key);
      });
    inFlightCategories.set(key, request);
    return request;
  }

  return {
    byCategory,
    clear,
    enter,
    forget,
    /** Whether the snapshot of this context has filled the tables. */
    hasSnapshot: (key: string) => snapshotKey === key,
    /** Nothing is known of the category's tables because their load failed. */
    failedIn: (categoryId: Id) =>
      !byCategory.value.has(categoryId) && (snapshotFailed.value || failedLists.value.has(categoryId)),
    loadSnapshot,
    loadCategory,
  };
}
