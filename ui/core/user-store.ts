// The session store `user`: the only place that holds who is signed in.
import { defineStore } from 'pinia';
import { computed, ref, watch } from 'vue';
import { hasId } from './ids';
import { readSessionRecord, writeSessionRecord } from './session-record';
import { clearStoredToken, loadStoredToken, saveStoredToken, takeLegacyToken } from './token-storage';
import type { Id, LoginResult, ProfileResult, Restaurant, UserInfo } from './types';

export const useUserStore = defineStore('user', () => {
  const record = readSessionRecord();

  const token = ref('');
  const userInfo = ref<UserInfo | null>(record.userInfo ?? null);
  const restaurants = ref<Restaurant[]>(record.restaurants ?? []);
  const restaurant = ref<Restaurant | null>(record.restaurant ?? null);
  const syncedAt = ref(record.syncedAt ?? 0);

  const isLoggedIn = computed(() => token.value !== '');
  const hasRestaurant = computed(() => restaurant.value !== null);

  // One write per tick, however many members changed together.
  watch(
    [userInfo, restaurants, restaurant, syncedAt],
    () =>
      writeSessionRecord({
        userInfo: userInfo.value,
        restaurants: restaurants.value,
        restaurant: restaurant.value,
        syncedAt: syncedAt.value,
      }),
    { deep: true },
  );

  function setRestaurants(list: unknown = [], preferredId?: Id | null): void {
    restaurants.value = Array.isArray(list) ? (list as Restaurant[]) : [];
    if (restaurants.value.length === 0) {
      restaurant.value = null;
      return;
    }
    const wanted = hasId(preferredId) ? Number(preferredId) : NaN;
    restaurant.value = restaurants.value.find((r) => Number(r.id) === wanted) ?? restaurants.value[0] ?? null;
  }

  function setRestaurant(next?: Restaurant | null): void {
    restaurant.value = next ?? null;
  }

  function setToken(next?: string | null): void {
    token.value = next || '';
    void saveStoredToken(token.value);
  }

  function setLogin(result: LoginResult): void {
    setToken(result.token);
    userInfo.value = result.user ?? null;
    syncedAt.value = Date.now();
    setRestaurants(result.restaurants, result.defaultRestaurantId);
  }

  function applyProfile(profile: ProfileResult = {}): void {
    userInfo.value = profile.user ?? null;
    const preferred = restaurant.value ? restaurant.value.id : profile.defaultRestaurantId;
    setRestaurants(profile.restaurants, preferred);
    syncedAt.value = Date.now();
  }

  function setRealName(realName: string): void {
    userInfo.value = { ...(userInfo.value ?? {}), realName };
  }

  function logout(): void {
    token.value = '';
    void clearStoredToken();
    userInfo.value = null;
    restaurants.value = [];
    restaurant.value = null;
    syncedAt.value = 0;
  }

  async function restoreToken(): Promise<void> {
    const stored = await loadStoredToken();
    const legacy = takeLegacyToken();
    if (stored) {
      token.value = stored;
      return;
    }
    if (token.value || legacy) {
      token.value = token.value || legacy;
      await saveStoredToken(token.value);
    }
  }

  return {
    token,
    userInfo,
    restaurants,
    restaurant,
    syncedAt,
    isLoggedIn,
    hasRestaurant,
    setLogin,
    applyProfile,
    setRestaurants,
    setRestaurant,
    setToken,
    setRealName,
    restoreToken,
    logout,
  };
});

export type UserStore = ReturnType<typeof useUserStore>;
