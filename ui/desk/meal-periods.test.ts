import { describe, expect, it } from 'vitest';
import type { MealPeriod } from '../core/types';
import { mealOptionOf, settleMealId, visibleMealPeriods } from './meal-periods';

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
});
