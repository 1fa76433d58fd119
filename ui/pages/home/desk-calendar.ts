// The desk's date navigation: the shown month, the strip's first day and the
// active date keep each other in step, and none of them falls before today.
import { computed, ref, watch, type ComputedRef, type Ref } from 'vue';
import { monthStartKey } from '../../desk/dates';
import type { DateKey } from '../../desk/types';

export interface DeskCalendar {
  activeDate: Ref<DateKey>;
  viewYear: Ref<number>;
  viewMonth: Ref<number>;
  startDate: ComputedRef<DateKey>;
  /** Today's month shown, today active. */
  goToday(): void;
}

const yearOf = (key: DateKey) => Number(key.slice(0, 4));
const monthOf = (key: DateKey) => Number(key.slice(5, 7));
// Date keys compare as text.
const later = (a: DateKey, b: DateKey) => (a < b ? b : a);

/** `todayKey` is the desk's clock (today-clock.ts). */
export function createDeskCalendar(todayKey: Readonly<Ref<DateKey>>): DeskCalendar {
  const activeDate = ref<DateKey>(todayKey.value);
  const viewYear = ref(yearOf(todayKey.value));
  const viewMonth = ref(monthOf(todayKey.value));
  const startDate = computed(() => later(monthStartKey(viewYear.value, viewMonth.value), todayKey.value));

  // The shown month follows the active date.
  function showMonthOf(key: DateKey): void {
    if (yearOf(key) !== viewYear.value) viewYear.value = yearOf(key);
    if (monthOf(key) !== viewMonth.value) viewMonth.value = monthOf(key);
  }

  // Batched (not synchronous): the month card reports year and month one after
  // the other, and the rule must see both.
  watch([viewYear, viewMonth], ([year, month]) => {
    const monthStart = monthStartKey(year, month);
    const firstUsable = later(monthStart, todayKey.value);
    if (!activeDate.value.startsWith(monthStart.slice(0, 7)) || activeDate.value < firstUsable) {
      activeDate.value = firstUsable;
    }
    // A month before today's ends on today's.
    showMonthOf(activeDate.value);
  });

  watch(activeDate, showMonthOf);

  // A desk left on today follows the day over midnight; another date stays.
  watch(todayKey, (today, before) => {
    if (activeDate.value !== before) return;
    viewYear.value = yearOf(today);
    viewMonth.value = monthOf(today);
    activeDate.value = today;
  });

  function goToday(): void {
    viewYear.value = yearOf(todayKey.value);
    viewMonth.value = monthOf(todayKey.value);
    activeDate.value = todayKey.value;
  }

  return { activeDate, viewYear, viewMonth, startDate, goToday };
}
