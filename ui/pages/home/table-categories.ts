// The categories of the current restaurant, reloaded when it changes. An
// answer for a restaurant that is no longer current, or overtaken by a newer
// call, is dropped; a failure leaves no categories (the client has shown why).
import { ref, watch, type ComputedRef, type Ref } from 'vue';
import { getTableCategories } from '../../desk/desk-api';
import { createLatestRunner } from '../../desk/latest-runner';
import type { Id, TableCategory } from '../../desk/types';

export function createTableCategories(restaurantId: ComputedRef<Id | null>): Ref<TableCategory[]> {
  const categories = ref<TableCategory[]>([]);
  const runner = createLatestRunner({ abortPrevious: false });

  async function load(id: Id | null): Promise<void> {
    if (id === null) {
      runner.abort();
      categories.value = [];
      return;
    }
    let loaded: TableCategory[] = [];
    try {
      const result = await runner.run(() => getTableCategories(id));
      if (result.stale) return;
      if (Array.isArray(result.data)) loaded = result.data;
    } catch {
      // the client has shown the error; no categories
    }
    if (restaurantId.value === id) categories.value = loaded;
  }

  watch(restaurantId, (id) => void load(id), { immediate: true });
  return categories;
}
