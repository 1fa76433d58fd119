import { describe, expect, it } from 'vitest';
import { lateReservations, lateTables, minutesLate } from './late-guests';
import type { Reservation, TableView } from './types';

const TODAY = '2025-03-08';
const at = (h: number, m: number, s = 0) => new Date(2025, 2, 8, h, m, s).getTime();

describe('minutes late', () => {
  it.each([
    ['exactly the grace time past: not yet late', '12:00', TODAY, at(12, 15), null],
    ['a second short of the next minute past the grace: still not late', '12:00', TODAY, at(12, 15, 59), null],
    ['one minute past the grace: late', '12:00', TODAY, at(12, 16), 16],
    ['the service\'s seconds are ignored', '12:00:30', TODAY, at(12, 40), 40],
    ['arrival still ahead', '18:30', TODAY, at(12, 0), null],
    ['another day is never late', '12:00', '2025-03-07', at(12, 40), null],
    ['an unreadable time', '午饭后', TODAY, at(23, 0), null],
    ['an empty time', '', TODAY, at(23, 0), null],
  ])('%s', (_case, time, date, now, expected) => {
    expect(minutesLate(time, date, now, 15)).toBe(expected);
  });

  it('follows the grace time given', () => {
    expect(minutesLate('12:00', TODAY, at(12, 6), 5)).toBe(6);
    expect(minutesLate('12:00', TODAY, at(12, 6), 30)).toBeNull();
  });
});

const table = (id: number, status: TableView['status'], time: string): TableView => ({
  id, code: `A0${id}`, capacity: 4, area: '大厅', categoryId: 1, status, statusText: '', people: 2,
  guest: '张先生', time, waiter: '', phone: '', remark: '', reservationId: id * 10,
});

const row = (id: number, status: number, time: string): Reservation => ({
  id, status, reservationTime: time, customerName: `客${id}`, partySize: 3, mealPeriodName: '午餐',
  diningTable: { name: `A0${id}` },
});

describe('late tables and reservations', () => {
  it('only booked ones count: seated, completed and free tables are never late', () => {
    const tables = [table(1, 'booked', '12:00'), table(2, 'seated', '12:00'), table(3, 'completed', '12:00'), table(4, 'free', '')];
    expect([...lateTables(tables, TODAY, at(13, 0), 15)]).toEqual([[1, 60]]);
  });

  it('the day list: status 1 only, in the list\'s order, with what the list of late guests shows', () => {
    const list = [row(5, 1, '12:30:00'), row(1, 2, '11:00'), row(2, 1, '11:30'), row(3, 3, '11:00'), row(4, 4, '11:00'), row(6, 1, '12:50')];
    expect(lateReservations(list, TODAY, at(13, 0), 15)).toEqual([
      { id: 5, code: 'A05', time: '12:30', guest: '客5', people: 3, mealPeriodName: '午餐', minutes: 30 },
      { id: 2, code: 'A02', time: '11:30', guest: '客2', people: 3, mealPeriodName: '午餐', minutes: 90 },
    ]);
  });

  it('a list of another date has no late guests', () => {
    expect(lateReservations([row(1, 1, '08:00')], '2025-03-09', at(13, 0), 15)).toEqual([]);
  });
});
