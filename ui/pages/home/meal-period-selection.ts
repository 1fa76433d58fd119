// Which meal periods of the current restaurant the desk offers, and which is active.
import { computed, ref, watch, type ComputedRef, type Ref } from 'vue';
import { useUserStore } from '../../core/user-store';
import { mealOptionOf, settleMealId, visibleMealPeriods } from '../../desk/meal-periods';
import type { Id, MealOption, MealPeriod } from '../../desk/types';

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
  // Synchronous, so that whoever watches the restaurant and the meal period
  // together never sees a new restaurant with a meal id it does not offer.
  watch(
    periods,
    (next) => {
      activeMealId.value = settleMealId(activeMealId.value, next);
    },
    { immediate: true, flush: 'sync' },
  );
  return { visibleMealPeriods: periods, mealOptions, activeMealId };
}
