import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { effectScope, nextTick, ref, type EffectScope } from 'vue';
import { createDeskCalendar, type DeskCalendar } from './desk-calendar';

const TODAY = '2025-03-08';
let scope: EffectScope;
let calendar: DeskCalendar;
const todayKey = ref(TODAY);

beforeEach(() => {
  todayKey.value = TODAY;
  scope = effectScope();
  calendar = scope.run(() => createDeskCalendar(todayKey))!;
});
afterEach(() => scope.stop());

const state = () => ({
  view: `${calendar.viewYear.value}-${String(calendar.viewMonth.value).padStart(2, '0')}`,
  active: calendar.activeDate.value,
  start: calendar.startDate.value,
});

async function showMonth(year: number, month: number): Promise<void> {
  // The month card reports the year first, then the month.
  calendar.viewYear.value = year;
  calendar.viewMonth.value = month;
  await nextTick();
}

describe('month, strip start and active date', () => {
  it('starts on today', () => {
    expect(state()).toEqual({ view: '2025-03', active: TODAY, start: TODAY });
  });

  it.each([
    ['next month from today makes its first day active', () => showMonth(2025, 4), { view: '2025-04', active: '2025-04-01', start: '2025-04-01' }],
    [
      'back to today\'s month makes today active, not the first',
      async () => {
        await showMonth(2025, 4);
        await showMonth(2025, 3);
      },
      { view: '2025-03', active: TODAY, start: TODAY },
    ],
    [
      'a strip day of the next month moves the month and restarts the strip there',
      async () => {
        calendar.activeDate.value = '2025-04-02';
        await nextTick();
      },
      { view: '2025-04', active: '2025-04-02', start: '2025-04-01' },
    ],
    [
      'previous year onto a month before today\'s ends on today\'s month',
      async () => {
        await showMonth(2026, 2);
        await showMonth(2025, 2);
      },
      { view: '2025-03', active: TODAY, start: TODAY },
    ],
    [
      'December to January of the next year',
      async () => {
        await showMonth(2025, 12);
        await showMonth(2026, 1);
      },
      { view: '2026-01', active: '2026-01-01', start: '2026-01-01' },
    ],
    [
      'a day chosen within the shown month stays',
      async () => {
        await showMonth(2025, 5);
        calendar.activeDate.value = '2025-05-20';
        await nextTick();
      },
      { view: '2025-05', active: '2025-05-20', start: '2025-05-01' },
    ],
    [
      'back to today from another month',
      async () => {
        await showMonth(2025, 7);
        calendar.goToday();
        await nextTick();
      },
      { view: '2025-03', active: TODAY, start: TODAY },
    ],
  ])('%s', async (_name, act, expected) => {
    await act();
    expect(state()).toEqual(expected);
  });
});

describe('over midnight', () => {
  it.each([
    ['a desk on today follows, also into a new month', '2025-03-31', undefined, '2025-04-01', { view: '2025-04', active: '2025-04-01', start: '2025-04-01' }],
    ['a desk on another date stays on it', TODAY, '2025-03-20', '2025-03-09', { view: '2025-03', active: '2025-03-20', start: '2025-03-09' }],
  ])('%s', async (_name, today, chosen, nextDay, expected) => {
    todayKey.value = today;
    scope.stop();
    scope = effectScope();
    calendar = scope.run(() => createDeskCalendar(todayKey))!;
    if (chosen) {
      calendar.activeDate.value = chosen;
      await nextTick();
    }
    todayKey.value = nextDay;
    await nextTick();
    expect(state()).toEqual(expected);
  });
});
