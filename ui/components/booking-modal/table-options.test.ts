import { flushPromises } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useUserStore } from '../../core/user-store';
import { HOLD, installFakeDeskService, type DeskCall, type FakeDeskService } from '../../testing/fake-desk-service';
import { getTableTree } from '../../desk/desk-api';
import type { CategoryWithTables, DiningTable, Id } from '../../desk/types';
import { createTableOptions, type TableOptions } from './table-options';

const TREE = 'GET /desktop/dining-tables/tree';

const table = (id: number, name: string, isReserved = false): DiningTable => ({ id, name, capacity: 4, isReserved });
/** The tree of one date: which codes are taken. */
const tree = (taken: string[] = []): CategoryWithTables[] => [
  { id: 1, name: '大厅', children: ['A01', 'A02', 'A03'].map((code, i) => table(101 + i, code, taken.includes(code))) },
  { id: 2, name: '包间', tables: ['V01', 'V02'].map((code, i) => table(201 + i, code, taken.includes(code))) },
];

let service: FakeDeskService;
let inputs: { shown: boolean; restaurantId: Id | null; date: string; mealPeriodId: Id | null; activeCategoryName: string };
let tables: TableOptions;

const chosenCodes = () => tables.chosen.value.map((t) => t.code);
const option = (code: string) => tables.categories.value.flatMap((a) => a.tables).find((t) => t.code === code)!;

async function open(presetCode = '', activeCategoryId: Id | null = null): Promise<void> {
  tables.reset({ presetCode, activeCategoryId });
  await tables.load();
}

beforeEach(() => {
  setActivePinia(createPinia());
  useUserStore().setLogin({ token: 'tk', user: { realName: '林晓' }, restaurants: [{ id: 12 }], defaultRestaurantId: 12 });
  service = installFakeDeskService({ [TREE]: () => tree() });
  inputs = { shown: true, restaurantId: 12, date: '2025-03-08', mealPeriodId: 3, activeCategoryName: '' };
  tables = createTableOptions({
    load: getTableTree,
    shown: () => inputs.shown,
    restaurantId: () => inputs.restaurantId,
    date: () => inputs.date,
    mealPeriodId: () => inputs.mealPeriodId,
    activeCategoryName: () => inputs.activeCategoryName,
  });
});
afterEach(() => service.restore());

describe('booking tables', () => {
  it('loads the tree of the booking\'s store, date and meal period, silently, with a signal', async () => {
    await open();
    const call = service.callsTo(TREE)[0]!;
    expect(call.params).toEqual({ restaurantId: 12, date: '2025-03-08', mealPeriodId: 3 });
    expect(tables.categories.value.map((a) => `${a.name}:${a.tables.map((t) => t.code).join(',')}`)).toEqual(['大厅:A01,A02,A03', '包间:V01,V02']);
    expect(option('V01')).toEqual({ id: 201, code: 'V01', capacity: 4, isReserved: false, categoryName: '包间' });
    expect(tables.loading.value).toBe(false);
  });

  it.each<[string, string[], string[]]>([
    ['a free preset table is chosen', [], ['V01']],
    ['a preset table taken meanwhile is not', ['V01'], []],
  ])('%s', async (_name, taken, chosen) => {
    service.routes[TREE] = () => tree(taken);
    await open('V01');
    expect(chosenCodes()).toEqual(chosen);
    expect(option('V01').isReserved).toBe(taken.length > 0);
    expect(tables.taken.value).toEqual(taken); // a taken preset is named, not dropped silently
    // The preset is used once: a later load does not choose it again.
    tables.toggle(option('A01'));
    service.routes[TREE] = () => tree();
    await tables.load();
    expect(chosenCodes()).toEqual([...chosen, 'A01']);
  });

  it.each<[string, Id | null, string, Id]>([
    ['the opening area when it is loaded', 2, '', 2],
    ['else the area named by the desk', null, '包间', 2],
    ['else the first area', 9, '露台', 1],
  ])('the active tab is %s', async (_name, opening, named, active) => {
    inputs.activeCategoryName = named;
    await open('', opening);
    expect(tables.activeCategoryId.value).toBe(active);
  });

  it('choosing: a reserved table stays out, a chosen one leaves, others join at the end across areas', async () => {
    service.routes[TREE] = () => tree(['A02']);
    await open();
    for (const code of ['V02', 'A02', 'A01', 'A03']) tables.toggle(option(code));
    expect(chosenCodes()).toEqual(['V02', 'A01', 'A03']);
    tables.toggle(option('A01'));
    expect(chosenCodes()).toEqual(['V02', 'A03']);
  });

  it('a new date that takes one of two chosen tables drops only that one', async () => {
    await open();
    tables.toggle(option('A01'));
    tables.toggle(option('V01'));
    inputs.date = '2025-03-09';
    service.routes[TREE] = () => tree(['V01']);
    await tables.load();
    expect(chosenCodes()).toEqual(['A01']);
    expect(tables.taken.value).toEqual(['V01']);
    tables.toggle(option('A02'));
    expect(tables.taken.value).toEqual([]);
  });

  it('a table no longer offered leaves the choice', async () => {
    await open();
    tables.toggle(option('V02'));
    service.routes[TREE] = () => [tree()[0]!];
    await tables.load();
    expect(chosenCodes()).toEqual([]);
    expect(tables.taken.value).toEqual([]);
  });

  it('a newer load cancels the older request, whose answer never shows', async () => {
    service.routes[TREE] = () => HOLD;
    tables.reset({ presetCode: '', activeCategoryId: null });
    const first = tables.load();
    await flushPromises();
    inputs.date = '2025-03-09';
    const second = tables.load();
    await flushPromises();
    const [old, current] = service.callsTo(TREE);
    expect(old!.aborted).toBe(true);
    old!.respond(tree(['A01']));
    current!.respond([tree()[1]!]);
    await Promise.all([first, second]);
    expect(tables.categories.value.map((a) => a.name)).toEqual(['包间']);
    expect(tables.loading.value).toBe(false);
  });

  it('a failed load empties the picker and keeps the choice; a preset waits for a load that answers', async () => {
    await open();
    tables.toggle(option('A01'));
    service.routes[TREE] = (call: DeskCall) => call.fail(500);
    await tables.load();
    expect(tables.categories.value).toEqual([]);
    expect(chosenCodes()).toEqual(['A01']);
    expect(tables.loading.value).toBe(false);

    await open('V02');
    service.routes[TREE] = () => tree();
    await tables.load();
    expect(chosenCodes()).toEqual(['V02']);
  });

  it.each<[string, Partial<typeof inputs>]>([
    ['no store', { restaurantId: null }],
    ['no meal period', { mealPeriodId: null }],
    ['a hidden dialog', { shown: false }],
  ])('with %s nothing is asked and the picker is empty', async (_name, change) => {
    await open();
    Object.assign(inputs, change);
    await tables.load();
    expect(service.calls).toHaveLength(1);
    expect(tables.categories.value).toEqual([]);
    expect(tables.loading.value).toBe(false);
  });

  it('hiding the dialog cancels a load under way', async () => {
    service.routes[TREE] = () => HOLD;
    const pending = open();
    await flushPromises();
    inputs.shown = false;
    await tables.load();
    expect(service.callsTo(TREE)[0]!.aborted).toBe(true);
    await pending;
    expect(tables.loading.value).toBe(false);
  });
});
