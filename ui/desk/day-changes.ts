// What another desk changed in a day's reservations: the bookings that
// appeared and the ones that were cancelled between two answers of the day
// list for the same restaurant and date. The first answer after a change of
// restaurant or date is only the new baseline: what was already there is
// never announced. What this desk did itself is not news either.
import type { DateKey, Id, Reservation } from './types';

export interface DayChange {
  kind: 'new' | 'cancelled';
  reservation: Reservation;
}

/** A table is held by a booked (1) or seated (2) reservation. */
const holds = (r: Reservation) => r.status === 1 || r.status === 2;

const bookingMark = (date: DateKey, code: string, phone: string, time: string) =>
  `${date}|${code}|${phone.trim()}|${time.slice(0, 5)}`;

export interface OwnBooking {
  date: DateKey;
  tableCodes: readonly string[];
  phone: string;
  /** HH:mm */
  time: string;
}

export function createDayChangeWatch() {
  let baseline: { key: string; ids: Map<Id, Reservation> } | null = null;
  // The create call answers no reservation ids: the desk's own bookings are
  // known by date, table, phone and time, and a taken table cannot be booked twice.
  const ownBookings = new Set<string>();
  const ownCancels = new Set<Id>();

  const isOwnBooking = (date: DateKey, r: Reservation) =>
    ownBookings.has(bookingMark(date, r.diningTable?.name ?? '', r.customerPhone ?? '', r.reservationTime ?? ''));

  return {
    markOwnBooking(booking: OwnBooking): void {
      for (const code of booking.tableCodes) ownBookings.add(bookingMark(booking.date, code, booking.phone, booking.time));
    },
    markOwnCancel(reservationId: Id): void {
      ownCancels.add(reservationId);
    },
    /** Forgets the baseline: the next answer only starts a new one. */
    reset(): void {
      baseline = null;
    },
    /** One answer of the day list of `restaurantId` on `date`; the changes since the previous answer of the same day. */
    observe(restaurantId: Id, date: DateKey, list: readonly Reservation[]): DayChange[] {
      const key = `${restaurantId}|${date}`;
      const ids = new Map(list.map((r) => [r.id, r]));
      const previous = baseline?.key === key ? baseline.ids : null;
      baseline = { key, ids };
      if (!previous) return [];
      const changes: DayChange[] = [];
      for (const r of list) {
        if (!previous.has(r.id) && holds(r) && !isOwnBooking(date, r)) changes.push({ kind: 'new', reservation: r });
      }
      for (const [id, r] of previous) {
        if (!ids.has(id) && holds(r) && !ownCancels.has(id)) changes.push({ kind: 'cancelled', reservation: r });
      }
      return changes;
    },
  };
}


/** Title and body of the notice: "新预订" and "A03 · 18:30 · 张先生 · 4 人", or "已取消" and "A05 · 12:30". */
export function changeNotice({ kind, reservation: r }: DayChange): { title: string; body: string } {
  const code = r.diningTable?.name ?? '';
  const time = (r.reservationTime ?? '').slice(0, 5);
  if (kind === 'cancelled') return { title: '已取消', body: `${code} · ${time}` };
  const parts = [code, time, r.customerName ?? ''];
  if (r.partySize) parts.push(`${r.partySize} 人`);
  return { title: '新预订', body: parts.join(' · ') };
}
