import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import type { Reservation } from '../desk/types';
import DaySheet from './DaySheet.vue';

const rows: Reservation[] = [
  { id: 1, status: 2, reservationTime: '18:30:00', mealPeriodName: '晚餐', customerName: '王', customerPhone: '13800000001', partySize: 4, notes: '靠窗', diningTable: { name: 'A2', category: { name: '大厅' } } },
  { id: 2, status: 1, reservationTime: '11:30:00', mealPeriodName: '午餐', customerName: '李', partySize: 2, diningTable: { name: 'B1' } },
];

afterEach(() => {
  document.body.innerHTML = '';
});

describe('DaySheet', () => {
  it('puts the sheet beside the app for the printer: store, date, counts, then each meal period with its rows', () => {
    const sheet = mount(DaySheet, { props: { storeName: '一号店', date: '2026-02-17', reservations: rows }, attachTo: document.body });
    const section = document.body.querySelector(':scope > .day-sheet')!;
    expect(section).not.toBeNull();
    expect(section.querySelector('h1')!.textContent).toBe('一号店 预订单');
    expect(section.querySelector('.ds-date')!.textContent).toBe('2026年2月17日 周二 正月初一');
    expect(section.querySelector('.ds-counts')!.textContent!.replace(/\s+/g, ' ').trim()).toBe('共 2 条预订，6 人；已预订 1；已到店 1');
    expect([...section.querySelectorAll('h2')].map((h) => h.textContent)).toEqual(['午餐（1）', '晚餐（1）']);
    const cells = [...section.querySelectorAll('tbody tr')].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent));
    expect(cells).toEqual([
      ['11:30', 'B1', '李', '2', '—', '', '已预订'],
      ['18:30', 'A2大厅', '王', '4', '13800000001', '靠窗', '已到店'],
    ]);
    sheet.unmount();
    expect(document.body.querySelector('.day-sheet')).toBeNull();
  });

  it('an empty day says so', () => {
    mount(DaySheet, { props: { storeName: '一号店', date: '2026-02-17', reservations: [] }, attachTo: document.body });
    expect(document.body.querySelector('.ds-empty')!.textContent).toBe('暂无预订记录');
    expect(document.body.querySelector('.ds-group')).toBeNull();
  });
});
