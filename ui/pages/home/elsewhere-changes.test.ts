import { beforeEach, describe, expect, it, vi } from 'vitest';
import { computed, ref } from 'vue';
import { showDeskNotice } from '../../core/desktop-notice';
import type { Reservation, TableView } from '../../desk/types';
import { createElsewhereChanges, HIGHLIGHT_MS } from './elsewhere-changes';

vi.mock('../../core/desktop-notice', () => ({ showDeskNotice: vi.fn() }));

const DAY = '2025-03-08';
const row = (id: number, code: string, meal = '午餐'): Reservation => ({
  id, status: 1, reservationTime: '12:30', customerName: '张先生', customerPhone: '13900000000', partySize: 4,
  mealPeriodName: meal, diningTable: { name: code },
});
const table = (id: number, code: string) => ({ id, code }) as TableView;
const keys = () => vi.mocked(showDeskNotice).mock.calls.map(([n]) => n.key);

beforeEach(() => {
  vi.mocked(showDeskNotice).mockClear();
  vi.useRealTimers();
});

function setUp() {
  const writing = ref(false);
  const openTable = vi.fn();
  const changes = createElsewhereChanges({
    writing: () => writing.value,
    allTables: computed(() => [table(1, 'A01'), table(3, 'A03')]),
    activeMealLabel: computed(() => '午餐'),
    openTable,
  });
  return { writing, openTable, changes };
}

describe('changes made elsewhere on the desk', () => {
  it('an answer that comes while this desk writes is not compared; the next one is, against the last one compared', () => {
    const { writing, changes } = setUp();
    changes.onReservationsAnswer(1, DAY, [row(1, 'A01')]);
    writing.value = true;
    changes.onReservationsAnswer(1, DAY, [row(1, 'A01'), row(3, 'A03')]);
    expect(keys()).toEqual([]);
    writing.value = false;
    changes.onReservationsAnswer(1, DAY, [row(1, 'A01'), row(3, 'A03')]);
    expect(keys()).toEqual(['new:3']);
  });

  it('highlights the card in view for a while, not the same table of another meal period; "查看" opens the table', () => {
    vi.useFakeTimers();
    const { changes, openTable } = setUp();
    changes.onReservationsAnswer(1, DAY, []);
    changes.onReservationsAnswer(1, DAY, [row(3, 'A03'), row(4, 'A01', '晚市')]);
    expect([...changes.highlightedTables.value]).toEqual([3]);
    vi.mocked(showDeskNotice).mock.calls[1]![1]();
    expect(openTable).toHaveBeenCalledWith('A01', '晚市');
    vi.advanceTimersByTime(HIGHLIGHT_MS);
    expect([...changes.highlightedTables.value]).toEqual([]);
  });
});
