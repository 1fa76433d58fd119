import { createPinia, setActivePinia } from 'pinia';
import { describe, expect, it } from 'vitest';
import { effectScope } from 'vue';
import { useUserStore } from '../../core/user-store';
import type { MealPeriod } from '../../core/types';
import { createMealPeriodSelection, mealOptionOf, settleMealId, visibleMealPeriods } from './meal-periods';

const period = (id: number | string | null, extra: Partial<MealPeriod> = {}): MealPeriod => ({
  meal_period_id: id,
  name: `p${id}`,
  ...extra,
});

describe('visible meal periods', () => {
  it.each<[string, MealPeriod[] | undefined, (number | string | null)[]]>([
    ['no list', undefined, []],
    ['all hidden', [period(1, { is_visible: false })], []],
    ['only false hides; missing means visible', [period(1, { is_visible: false }), period(2), period(3, { is_visible: true })], [2, 3]],
    ['ascending sort order', [period(1, { sort_order: 2 }), period(2, { sort_order: 1 })], [2, 1]],
    ['equal orders keep the service order', [period(1, { sort_order: 1 }), period(2, { sort_order: 0 }), period(3, { sort_order: 1 })], [2, 1, 3]],
    ['missing order counts as 0, before 1', [period(1, { sort_order: 1 }), period(2)], [2, 1]],
  ])('%s', (_name, periods, ids) => {
    expect(visibleMealPeriods({ id: 1, mealPeriods: periods }).map((p) => p.meal_period_id)).toEqual(ids);
  });

  it.each([
    [{ custom_name: '晚市', name: '晚餐' }, '晚市'],
    [{ custom_name: '', name: '晚餐' }, '晚餐'],
  ])('labels %j as "%s"', (names, label) => {
    expect(mealOptionOf({ meal_period_id: 4, ...names })).toEqual({ id: 4, label });
  });

  it('an option without an id has a null id', () => {
    expect(mealOptionOf({ name: '早餐' }).id).toBeNull();
  });
});

describe('settling the active meal period', () => {
  it.each<[string, number | string | null, MealPeriod[], number | string | null]>([
    ['no options', 3, [], null],
    ['a current id still offered stays', 2, [period(1, { is_default: true }), period(2)], 2],
    ['otherwise the visible default', 9, [period(1), period(2, { is_default: true })], 2],
    ['without a default, the first option', null, [period(1), period(2)], 1],
    ['a default without id gives the first option', null, [period(1), period(null, { is_default: true })], 1],
    ['ids compare as received', '2', [period(1), period(2)], 1],
  ])('%s', (_name, current, periods, expected) => {
    expect(settleMealId(current, periods)).toBe(expected);
  });

  it('a hidden default is never chosen', () => {
    const periods = visibleMealPeriods({ id: 1, mealPeriods: [period(1), period(2, { is_default: true, is_visible: false })] });
    expect(settleMealId(null, periods)).toBe(1);
  });

  it('follows the current store: a shared id stays active, a store without periods gives null', () => {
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
