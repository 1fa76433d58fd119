// What the header and the profile dialog show of the signed-in user and the
// current restaurant.
import { computed, type ComputedRef } from 'vue';
import { useUserStore } from '../../core/user-store';
import type { Id } from '../../desk/types';

export function createDeskHeader(restaurantId: ComputedRef<Id | null>) {
  const user = useUserStore();
  const userName = computed(() => user.userInfo?.realName || user.userInfo?.phone || '用户');
  const header = computed(() => {
    const role = user.restaurant?.staffRoleName || '店员';
    return {
      userName: userName.value,
      userAvatar: userName.value.charAt(0),
      userRole: role,
      storeName: user.restaurant?.name || '未选择门店',
      storeRole: role,
      stores: user.restaurants,
      storeId: restaurantId.value,
    };
  });
  const profile = computed(() => ({ user: user.userInfo, restaurant: user.restaurant }));
  return { header, profile };
}
