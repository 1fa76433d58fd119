// The current store's id as the desk's loads key on it.
import { computed, type ComputedRef } from 'vue';
import { useUserStore } from '../../core/user-store';
import type { Id } from './types';

export function useCurrentStoreId(): ComputedRef<Id | null> {
  const user = useUserStore();
  return computed(() => {
    const id = user.restaurant?.id;
    return id === null || id === undefined || id === '' ? null : id;
  });
}
