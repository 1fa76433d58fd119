import { describe, expect, it } from 'vitest';
import { samePhoneReservations, samePhoneWarning } from './duplicate-phone';
import type { Reservation } from './types';

const PHONE = '13900000001';
const row = (id: number, status: number, phone = PHONE, code = `A0${id}`): Reservation => ({
  id, status, customerPhone: phone, reservationTime: '12:30:00', mealPeriodName: '午餐', diningTable: { name: code },
});

describe('a phone already booked that day', () => {
  const list = [
    { ...row(1, 1), bookingGroupId: 9 }, row(2, 2), row(3, 3), row(4, 4), row(5, 1, '13900000002'), { ...row(6, 1), bookingGroupId: 9 },
  ];

  it.each([
    ['booked and seated rows match; completed, cancelled and other phones do not', PHONE, null, [1, 2, 6]],
    ['blanks around the typed phone do not matter', ` ${PHONE} `, null, [1, 2, 6]],
    ['editing a reservation does not match itself nor the other tables of its booking', PHONE, 1, [2]],
    ['an empty phone matches nothing', '  ', null, []],
    ['a partly typed phone matches nothing', PHONE.slice(0, 7), null, []],
  ])('%s', (_case, phone, editedId, ids) => {
    expect(samePhoneReservations(list, phone, editedId).map((r) => r.id)).toEqual(ids);
  });

  it('names table, time and meal period of each', () => {
    expect(samePhoneWarning([row(5, 1, PHONE, 'A05')])).toBe('该手机号当天已有预订：A05 · 12:30 午餐');
    expect(samePhoneWarning([row(1, 1), row(2, 2)])).toBe('该手机号当天已有预订：A01 · 12:30 午餐；A02 · 12:30 午餐');
    expect(samePhoneWarning([])).toBe('');
  });
});
