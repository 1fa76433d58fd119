import { beforeEach, describe, expect, it, vi } from 'vitest';
import { computed, nextTick, ref } from 'vue';
import { showDeskNotice } from '../../core/desktop-notice';
import type { LateSettings } from '../../desk/late-settings';
import type { Reservation } from '../../desk/types';
import { createLateWatch } from './late-watch';

vi.mock('../../core/desktop-notice', () => ({ showDeskNotice: vi.fn() }));

const TODAY = '2025-03-08';
const at = (h: number, m: number) => new Date(2025, 2, 8, h, m).getTime();
const row = (id: number, time: string, status = 1): Reservation => ({
  id, status, reservationTime: time, customerName: `客${id}`, partySize: 2, mealPeriodName: '午餐', diningTable: { name: `A0${id}` },
});

function setUp(list: Reservation[], settings: LateSettings = { graceMinutes: 15, notify: true }) {
  const inputs = {
    minute: ref(at(12, 0)),
    restaurantId: computed(() => 1),
    activeDate: ref(TODAY),
    allTables: computed(() => []),
    dailyReservations: ref(list),
    dailyLoading: ref(false),
    settings: ref(settings),
    openTable: vi.fn(),
  };
  return { inputs, late: createLateWatch(inputs) };
}
const notified = () => vi.mocked(showDeskNotice).mock.calls.map(([notice]) => notice);

beforeEach(() => vi.mocked(showDeskNotice).mockClear());

describe('notices of late guests', () => {
  it('announce a guest when they become late, not the ones late when the day was first shown', async () => {
    const { inputs, late } = setUp([row(1, '11:00'), row(2, '11:50'), row(3, '12:30')]);
    expect(late.lateGuests.value.map((g) => g.id)).toEqual([1]);
    inputs.minute.value = at(12, 5);
    await nextTick();
    expect(notified()).toEqual([]); // A02 at exactly the grace time
    inputs.minute.value = at(12, 6);
    await nextTick();
    expect(notified()).toEqual([{ key: 'late:2', title: '客人迟到', body: 'A02 · 11:50 · 客2 · 迟到 16 分钟' }]);
    inputs.minute.value = at(12, 46);
    await nextTick();
    expect(notified().map((n) => n.key)).toEqual(['late:2', 'late:3']);
    vi.mocked(showDeskNotice).mock.calls[0]![1]();
    expect(inputs.openTable).toHaveBeenCalledWith('A02', '午餐');
  });

  it('announce nothing when the user turned notices off, and nothing for a new day shown', async () => {
    const { inputs } = setUp([row(1, '11:00')], { graceMinutes: 15, notify: false });
    inputs.minute.value = at(12, 1);
    await nextTick();
    inputs.dailyReservations.value = [row(1, '11:00'), row(4, '11:10')];
    await nextTick();
    expect(notified()).toEqual([]);

    inputs.settings.value = { graceMinutes: 15, notify: true };
    inputs.activeDate.value = '2025-03-09';
    inputs.dailyReservations.value = [];
    await nextTick();
    inputs.activeDate.value = TODAY;
    inputs.dailyReservations.value = [row(1, '11:00'), row(4, '11:10'), row(5, '11:20')];
    await nextTick();
    expect(notified()).toEqual([]);
  });

  it('the grace time decides who is late', () => {
    const { inputs, late } = setUp([row(1, '11:50')], { graceMinutes: 5, notify: true });
    expect(late.lateByReservation.value.get(1)).toBe(10);
    inputs.settings.value = { graceMinutes: 10, notify: true };
    expect(late.lateByReservation.value.has(1)).toBe(false);
  });
});
