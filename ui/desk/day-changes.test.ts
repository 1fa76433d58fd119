import { describe, expect, it } from 'vitest';
import { changeNotice, createDayChangeWatch, type DayChange } from './day-changes';
import type { Reservation } from './types';

const DAY = '2025-03-08';
const row = (id: number, code: string, status = 1, extra: Partial<Reservation> = {}): Reservation => ({
  id, status, reservationTime: '18:30:00', customerName: '张先生', customerPhone: '13900000000', partySize: 4,
  mealPeriodName: '晚市', diningTable: { name: code }, ...extra,
});
const text = (change: DayChange) => {
  const { title, body } = changeNotice(change);
  return `${title}：${body}`;
};
const texts = (changes: DayChange[]) => changes.map(text);

describe('changes of a day made elsewhere', () => {
  it('the first answer is only the baseline; then new and cancelled reservations are named', () => {
    const watch = createDayChangeWatch();
    expect(watch.observe(1, DAY, [row(1, 'A01'), row(2, 'A05', 2, { reservationTime: '12:30' })])).toEqual([]);
    expect(texts(watch.observe(1, DAY, [row(1, 'A01'), row(3, 'A03')]))).toEqual([
      '新预订：A03 · 18:30 · 张先生 · 4 人',
      '已取消：A05 · 12:30',
    ]);
    expect(watch.observe(1, DAY, [row(1, 'A01'), row(3, 'A03')])).toEqual([]); // nothing twice
  });

  it('another restaurant or date is a new baseline, also when coming back', () => {
    const watch = createDayChangeWatch();
    watch.observe(1, DAY, [row(1, 'A01')]);
    expect(watch.observe(1, '2025-03-09', [row(7, 'A07')])).toEqual([]);
    expect(watch.observe(1, DAY, [row(1, 'A01'), row(3, 'A03')])).toEqual([]);
    expect(watch.observe(2, DAY, [row(9, 'B01')])).toEqual([]);
    watch.reset();
    expect(watch.observe(2, DAY, [])).toEqual([]);
  });

  it('what this desk booked or cancelled itself is not news', () => {
    const watch = createDayChangeWatch();
    watch.observe(1, DAY, [row(1, 'A01'), row(2, 'A02')]);
    watch.markOwnBooking({ date: DAY, tableCodes: ['A03', 'A04'], phone: ' 13900000000 ', time: '18:30' });
    watch.markOwnCancel(2);
    expect(watch.observe(1, DAY, [row(1, 'A01'), row(3, 'A03'), row(4, 'A04')])).toEqual([]);
  });

  it('a booking of the same table, phone and time on another day is still news', () => {
    const watch = createDayChangeWatch();
    watch.markOwnBooking({ date: DAY, tableCodes: ['A03'], phone: '13900000000', time: '18:30' });
    watch.observe(1, '2025-03-09', []);
    expect(texts(watch.observe(1, '2025-03-09', [row(3, 'A03')]))).toEqual(['新预订：A03 · 18:30 · 张先生 · 4 人']);
  });

  it('completed rows are not cancellations, and only holding rows are new', () => {
    const watch = createDayChangeWatch();
    watch.observe(1, DAY, [row(1, 'A01', 3)]);
    expect(watch.observe(1, DAY, [row(5, 'A05', 3)])).toEqual([]);
  });

  it('a new reservation without party size leaves it out', () => {
    expect(text({ kind: 'new', reservation: row(1, 'A01', 1, { partySize: null }) })).toBe('新预订：A01 · 18:30 · 张先生');
  });
});
