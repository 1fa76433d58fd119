import { describe, expect, it, vi } from 'vitest';
import { computed, nextTick, ref } from 'vue';
import type { Id, TableView } from '../../desk/types';
import { createTableOpener } from './table-opener';

const table = (id: number, code: string) => ({ id, code }) as TableView;

function setUp() {
  const tables = ref<TableView[]>([table(1, 'A01')]);
  const activeMealId = ref<Id | null>(2);
  const openDetail = vi.fn();
  const openTable = createTableOpener({
    allTables: computed(() => tables.value),
    activeMealId,
    mealOptions: computed(() => [{ id: 2, label: '午餐' }, { id: 4, label: '晚市' }]),
    openDetail,
  });
  return { tables, activeMealId, openDetail, openTable };
}

describe('opening a table from a notice', () => {
  it('in view, or of an unknown meal period: opens it at once if it is shown', () => {
    const { openDetail, openTable, activeMealId } = setUp();
    openTable('A01', '午餐');
    openTable('A01', '');
    openTable('A09', '午餐');
    openTable('A01', '早餐');
    expect(openDetail.mock.calls.map(([t]) => t.code)).toEqual(['A01', 'A01', 'A01']);
    expect(activeMealId.value).toBe(2);
  });

  it('of another meal period: switches to it and opens the table once its tables are there', async () => {
    const { tables, activeMealId, openDetail, openTable } = setUp();
    openTable('A03', '晚市');
    expect(activeMealId.value).toBe(4);
    expect(openDetail).not.toHaveBeenCalled();
    tables.value = [table(1, 'A01'), table(3, 'A03')];
    await nextTick();
    expect(openDetail.mock.calls.map(([t]) => t.id)).toEqual([3]);
    tables.value = [table(3, 'A03')];
    await nextTick();
    expect(openDetail).toHaveBeenCalledTimes(1);
  });
});
