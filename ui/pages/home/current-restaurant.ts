// The current restaurant's id as the desk's loads key on it.
import { computed, type ComputedRef } from 'vue';
import { hasId } from '../../core/ids';
import { useUserStore } from '../../core/user-store';
import type { Id } from '../../desk/types';

export function useCurrentRestaurantId(): ComputedRef<Id | null> {
  const user = useUserStore();
  return computed(() => {
    const id = user.restaurant?.id;
    return hasId(id) ? id : null;
  });
}
