// Which meal periods of the current store the desk offers, and which is active.
import { computed, ref, watch, type ComputedRef, type Ref } from 'vue';
import { useUserStore } from '../../core/user-store';
import type { Id, MealOption, MealPeriod, Restaurant } from './types';

/** Visible periods by ascending sort order; equal orders keep the service's order. */
export function visibleMealPeriods(restaurant: Restaurant | null | undefined): MealPeriod[] {
  const periods = Array.isArray(restaurant?.mealPeriods) ? restaurant.mealPeriods : [];
  return periods.filter((p) => p.is_visible !== false).sort((a, b) => (a.sort_order ?? 0) - (b.sort_order ?? 0));
}

export function mealOptionOf(period: MealPeriod): MealOption {
  return { id: period.meal_period_id ?? null, label: period.custom_name || period.name || '' };
}

/** Keeps a current id that is still offered, else the visible default, else the first option. */
export function settleMealId(current: Id | null, periods: MealPeriod[]): Id | null {
  if (periods.length === 0) return null;
  if (current !== null && periods.some((p) => (p.meal_period_id ?? null) === current)) return current;
  const fallback = periods.find((p) => p.is_default === true)?.meal_period_id;
  return fallback ?? periods[0]!.meal_period_id ?? null;
}

export interface MealPeriodSelection {
  visibleMealPeriods: ComputedRef<MealPeriod[]>;
  mealOptions: ComputedRef<MealOption[]>;
  activeMealId: Ref<Id | null>;
}

export function createMealPeriodSelection(): MealPeriodSelection {
  const user = useUserStore();
  const periods = computed(() => visibleMealPeriods(user.restaurant));
  const mealOptions = computed(() => periods.value.map(mealOptionOf));
  const activeMealId = ref<Id | null>(null);
  // Synchronous, so that whoever watches the store and the meal period
  // together never sees a new store with a meal id it does not offer.
  watch(
    periods,
    (next) => {
      activeMealId.value = settleMealId(activeMealId.value, next);
    },
    { immediate: true, flush: 'sync' },
  );
  return { visibleMealPeriods: periods, mealOptions, activeMealId };
}
