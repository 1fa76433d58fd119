// The rules of a restaurant's meal periods: which the desk offers, in what order,
// under which label, and which becomes active.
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
