import { describe, expect, it } from 'vitest';
import { createBody, updateBody } from './reservation-bodies';
import type { ReservationRequest, ReservationEdit } from './types';

describe('request bodies', () => {
  const request: ReservationRequest = {
    tables: [{ id: 1, code: 'A01', categoryName: '大厅' }],
    tableCodes: ['A01'],
    dateKey: '2025-03-08',
    meal: '午餐',
    mealPeriodId: 3,
    guest: ' 王先生 ',
    phone: ' 13911110001 ',
    people: 4,
    time: '18:30',
    remark: '  ',
    sms: true,
  };

  it.each([
    ['one table as a single id', [1], 1],
    ['three tables as an array', [1, 2, 3], [1, 2, 3]],
  ])('create: %s', (_name, ids, tableId) => {
    expect(createBody(12, 3, ids, request).tableId).toEqual(tableId);
  });

  it('create: trims the guest fields and leaves out an empty remark', () => {
    expect(createBody(12, 3, [1], request)).toEqual({
      restaurantId: 12,
      tableId: 1,
      customerName: '王先生',
      customerPhone: '13911110001',
      reservationDate: '2025-03-08',
      reservationTime: '18:30',
      mealPeriodId: 3,
      partySize: 4,
      sendSms: true,
    });
    expect(createBody(12, 3, [1], { ...request, remark: ' 靠窗 ' }).notes).toBe('靠窗');
  });

  const edit: ReservationEdit = { id: 1, guest: ' 李女士 ', people: 3, time: '19:00', phone: '13911110002', remark: ' 忌辣 ', sms: false };
  it.each<[string, Partial<ReservationEdit>, Record<string, unknown>]>([
    ['every field given', {}, { sendSms: false, notes: '忌辣', customerName: '李女士', customerPhone: '13911110002', reservationTime: '19:00', partySize: 3 }],
    ['empty fields are left out, an empty remark is sent', { guest: ' ', phone: '', time: '', people: 0, remark: '' }, { sendSms: false, notes: '' }],
    ['no party size', { people: null }, { sendSms: false, notes: '忌辣', customerName: '李女士', customerPhone: '13911110002', reservationTime: '19:00' }],
  ])('update: %s', (_name, change, body) => {
    expect(updateBody({ ...edit, ...change })).toEqual(body);
  });
});
