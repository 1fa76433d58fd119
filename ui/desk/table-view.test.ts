import { describe, expect, it } from 'vitest';
import { tablesOf, toTableView } from './table-view';
import type { DiningTable, TableView } from './types';

const section = { id: 10, name: '大厅' };
const booked: DiningTable = {
  id: 7,
  name: 'A07',
  capacity: 6,
  category: { id: 11, name: '窗边' },
  reservations: {
    id: 'r-1',
    status: 1,
    partySize: 4,
    customerName: '王先生',
    customerPhone: '13911110001',
    reservationTime: '18:30:00',
    notes: '靠窗',
    createdBy: { realName: '林晓' },
  },
};

describe('table view record', () => {
  it('maps a booked table; its own category names the area, the section gives the category id', () => {
    expect(toTableView(booked, section)).toEqual<TableView>({
      id: 7,
      code: 'A07',
      capacity: 6,
      area: '窗边',
      categoryId: 10,
      status: 'booked',
      statusText: '已预订',
      people: 4,
      guest: '王先生',
      time: '18:30:00',
      waiter: '林晓',
      phone: '13911110001',
      remark: '靠窗',
      reservationId: 'r-1',
    });
  });

  it.each<[string, DiningTable, Partial<TableView>]>([
    [
      'no reservation: free and empty',
      { id: 1, name: 'A01', reservations: null },
      { status: 'free', statusText: '可预订', capacity: null, area: '大厅', categoryId: 10, people: 0, guest: '', time: '', waiter: '', phone: '', remark: '', reservationId: null },
    ],
    ['status 2', { id: 1, name: 'A01', reservations: { id: 5, status: 2 } }, { status: 'seated', statusText: '已到店' }],
    ['status 3', { id: 1, name: 'A01', reservations: { id: 5, status: 3 } }, { status: 'completed', statusText: '已完成' }],
    ...[4, 9, undefined].map((status): [string, DiningTable, Partial<TableView>] => [
      `a reservation of status ${status} leaves the table free, without its guest`,
      { id: 1, name: 'A01', reservations: { ...booked.reservations!, status } },
      { status: 'free', statusText: '可预订', people: 0, guest: '', time: '', waiter: '', phone: '', remark: '', reservationId: null },
    ]),
    ['an empty own category name falls back to the section', { id: 1, name: 'A01', category: { id: 3, name: '' } }, { area: '大厅' }],
  ])('%s', (_name, table, expected) => {
    expect(toTableView(table, section)).toMatchObject(expected);
  });

  it('without a section the own category gives area and id; with neither both are empty', () => {
    expect(toTableView(booked, null)).toMatchObject({ area: '窗边', categoryId: 11 });
    expect(toTableView({ id: 1, name: 'A01' }, null)).toMatchObject({ area: '', categoryId: null });
  });

  it.each([
    ['children wins over tables', { id: 1, name: 'x', children: [booked], tables: [] }, 1],
    ['tables when there are no children', { id: 1, name: 'x', tables: [booked, booked] }, 2],
    ['neither gives none', { id: 1, name: 'x' }, 0],
  ])('%s', (_name, category, count) => {
    expect(tablesOf(category)).toHaveLength(count);
  });
});
