// The categories of the current restaurant. They are asked for when the
// restaurant changes and, until one call has succeeded, again on every load of
// the tables; a failure is kept as a failure, never shown as "no categories".
// The list only ever holds the current restaurant's categories: another
// restaurant's answer, or one overtaken by a newer call, is dropped.
import { computed, ref, shallowRef, watch, type ComputedRef, type Ref } from 'vue';
import { getTableCategories } from '../../desk/desk-api';
import { createLatestRunner } from '../../desk/latest-runner';
import type { Id, TableCategory } from '../../desk/types';

export interface TableCategories {
  list: ComputedRef<TableCategory[]>;
  /** The last call for the current restaurant failed and none has succeeded since. */
  failed: Ref<boolean>;
  /** Asks again unless the current restaurant's categories are loaded; joins a call under way. */
  ensure(options?: { silent?: boolean }): Promise<void>;
}

export function createTableCategories(restaurantId: ComputedRef<Id | null>): TableCategories {
  const loaded = shallowRef<{ restaurantId: Id; categories: TableCategory[] } | null>(null);
  const failed = ref(false);
  const runner = createLatestRunner({ abortPrevious: false });
  let pending: { restaurantId: Id; request: Promise<void> } | null = null;

  const list = computed(() => (loaded.value && loaded.value.restaurantId === restaurantId.value ? loaded.value.categories : []));

  function load(id: Id, silent: boolean): Promise<void> {
    const request = runner
      .run(() => getTableCategories(id, { silent }))
      .then(
        (result) => {
          if (result.stale || restaurantId.value !== id) return;
          loaded.value = { restaurantId: id, categories: Array.isArray(result.data) ? result.data : [] };
          failed.value = false;
        },
        () => {
          // the client has shown why, unless the call was silent
          if (restaurantId.value === id) failed.value = true;
        },
      )
      .finally(() => {
        if (pending?.request === request) pending = null;
      });
    pending = { restaurantId: id, request };
    return request;
  }

  function ensure({ silent = false }: { silent?: boolean } = {}): Promise<void> {
    const id = restaurantId.value;
    if (id === null || loaded.value?.restaurantId === id) return Promise.resolve();
    if (pending?.restaurantId === id) return pending.request;
    return load(id, silent);
  }

  watch(
    restaurantId,
    (id) => {
      failed.value = false;
      if (id === null) {
        runner.abort();
        pending = null;
        loaded.value = null;
      } else {
        void load(id, false);
      }
    },
    { immediate: true },
  );

  return { list, failed, ensure };
}
