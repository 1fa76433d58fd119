// Late guests: a reservation of today still booked (status 1) more than the
// grace time past its arrival time. Computed once per snapshot, day list or
// minute of the clock for all tables together, never per card.
import { dateKey, parseDateKey } from './dates';
import type { DateKey, Id, Reservation, TableView } from './types';

export const DEFAULT_GRACE_MINUTES = 15;
const MINUTE_MS = 60_000;

/** One late guest of the day list, as the header's list and the notices name it. */
export interface LateGuest {
  id: Id;
  code: string;
  time: string;
  guest: string;
  people: number;
  mealPeriodName: string;
  minutes: number;
}

/**
 * Whole minutes since the arrival time `time` (HH:mm, seconds ignored) on `date`,
 * when that is today and more than `graceMinutes` ago; null otherwise.
 */
export function minutesLate(time: string, date: DateKey, now: number, graceMinutes: number): number | null {
  if (date !== dateKey(new Date(now))) return null;
  const match = /^(\d{1,2}):(\d{2})/.exec(time.trim());
  if (!match) return null;
  const arrival = parseDateKey(date);
  arrival.setHours(Number(match[1]), Number(match[2]), 0, 0);
  const minutes = Math.floor((now - arrival.getTime()) / MINUTE_MS);
  return minutes > graceMinutes ? minutes : null;
}

/** The booked tables of `date` that are late, by table id. */
export function lateTables(tables: readonly TableView[], date: DateKey, now: number, graceMinutes: number): Map<Id, number> {
  const late = new Map<Id, number>();
  for (const table of tables) {
    if (table.status !== 'booked') continue;
    const minutes = minutesLate(table.time, date, now, graceMinutes);
    if (minutes !== null) late.set(table.id, minutes);
  }
  return late;
}

/** The booked reservations of the day list of `date` that are late, in the list's order. */
export function lateReservations(list: readonly Reservation[], date: DateKey, now: number, graceMinutes: number): LateGuest[] {
  const late: LateGuest[] = [];
  for (const r of list) {
    if (r.status !== 1) continue;
    const minutes = minutesLate(r.reservationTime ?? '', date, now, graceMinutes);
    if (minutes === null) continue;
    late.push({
      id: r.id,
      code: r.diningTable?.name ?? '',
      time: (r.reservationTime ?? '').slice(0, 5),
      guest: r.customerName ?? '',
      people: r.partySize ?? 0,
      mealPeriodName: r.mealPeriodName ?? '',
      minutes,
    });
  }
  return late;
}

export const lateLabel = (minutes: number) => `迟到 ${minutes} 分钟`;
