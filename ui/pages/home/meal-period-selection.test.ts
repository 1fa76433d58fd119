import { createPinia, setActivePinia } from 'pinia';
import { describe, expect, it } from 'vitest';
import { effectScope } from 'vue';
import type { MealPeriod } from '../../core/types';
import { useUserStore } from '../../core/user-store';
import { createMealPeriodSelection } from './meal-period-selection';

const period = (id: number | string | null, extra: Partial<MealPeriod> = {}): MealPeriod => ({
  meal_period_id: id,
  name: `p${id}`,
  ...extra,
});

describe('the active meal period', () => {
  it('follows the current restaurant: a shared id stays active, a store without periods gives null', () => {
    setActivePinia(createPinia());
    const user = useUserStore();
    const stores = [
      { id: 1, mealPeriods: [period(3, { is_default: true }), period(5)] },
      { id: 2, mealPeriods: [period(4, { is_default: true }), period(5)] },
      { id: 3 },
    ];
    user.setRestaurants(stores, 1);
    const scope = effectScope();
    const selection = scope.run(createMealPeriodSelection)!;
    expect(selection.activeMealId.value).toBe(3);

    selection.activeMealId.value = 5;
    user.setRestaurants(stores, 2);
    expect(selection.activeMealId.value).toBe(5);
    expect(selection.mealOptions.value.map((o) => o.id)).toEqual([4, 5]);

    user.setRestaurants(stores, 3);
    expect(selection.activeMealId.value).toBeNull();
    scope.stop();
  });
});
