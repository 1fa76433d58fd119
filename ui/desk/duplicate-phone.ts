// A phone that already has a booked or seated reservation on the day: the
// booking and edit forms say so under the field, without refusing the booking.
import type { Id, Reservation } from './types';

/**
 * The reservations of `list` booked or seated under `phone`, leaving out the
 * one being edited and the other tables of its booking (one reservation per table).
 */
export function samePhoneReservations(
  list: readonly Reservation[],
  phone: string,
  editedId: Id | null = null,
): Reservation[] {
  const wanted = phone.trim();
  if (!wanted) return [];
  const group = editedId === null ? null : (list.find((r) => r.id === editedId)?.bookingGroupId ?? null);
  const sameBooking = (r: Reservation) => r.id === editedId || (group !== null && r.bookingGroupId === group);
  return list.filter((r) => (r.status === 1 || r.status === 2) && !sameBooking(r) && (r.customerPhone ?? '').trim() === wanted);
}

/** "该手机号当天已有预订：A05 · 12:30 午餐", several joined; "" when there is none. */
export function samePhoneWarning(matches: readonly Reservation[]): string {
  if (matches.length === 0) return '';
  const named = matches.map((r) =>
    `${r.diningTable?.name ?? ''} · ${(r.reservationTime ?? '').slice(0, 5)} ${r.mealPeriodName ?? ''}`.trim(),
  );
  return `该手机号当天已有预订：${named.join('；')}`;
}
