import { describe, expect, it } from 'vitest';
import { canSubmitReservation, isPastDay, type ReservationInput } from './new-reservation';

describe('permission to submit a booking', () => {
  const ready: ReservationInput = { guest: '王先生', phone: '13911110001', people: 2, tables: [{}] };

  it.each<[string, Partial<ReservationInput>, boolean]>([
    ['everything given', {}, true],
    ['1 and ten digits, blanks around', { phone: ' 13911110001 ' }, true],
    ['eleven digits beginning with 2', { phone: '23911110001' }, false],
    ['ten digits', { phone: '1391111000' }, false],
    ['twelve digits', { phone: '139111100012' }, false],
    ['a blank among the digits', { phone: '1391111 0001' }, false],
    ['a country prefix', { phone: '+8613911110' }, false],
    ['a guest name of blanks', { guest: '   ' }, false],
    ['an emptied party size', { people: null }, false],
    ['a party size of 0', { people: 0 }, false],
    ['a party size that is not a whole number', { people: 2.5 }, false],
    ['no table', { tables: [] }, false],
  ])('%s: %s', (_name, change, allowed) => {
    expect(canSubmitReservation({ ...ready, ...change })).toBe(allowed);
  });
});

describe('days that can be booked', () => {
  it.each([
    ['yesterday, a minute before midnight', new Date(2025, 2, 7, 23, 59), true],
    ['today at midnight', new Date(2025, 2, 8, 0, 0), false],
    ['today in the evening', new Date(2025, 2, 8, 21, 0), false],
    ['tomorrow', new Date(2025, 2, 9), false],
  ])('%s is past: %s', (_name, date, past) => {
    expect(isPastDay(date.getTime(), '2025-03-08')).toBe(past);
  });
});
