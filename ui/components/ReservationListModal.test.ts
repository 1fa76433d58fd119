import { flushPromises } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import type { Reservation } from '../desk/types';
import { mountDialog, type MountedDialog } from '../testing/mount-dialog';
import ReservationListModal from './ReservationListModal.vue';

const row = (change: Partial<Reservation> = {}): Reservation => ({
  id: 1,
  status: 1,
  reservationTime: '18:30:00',
  customerName: '王先生',
  customerPhone: '13911110001',
  notes: '靠窗',
  partySize: 4,
  mealPeriodName: '晚市',
  diningTable: { name: 'A01', category: { name: '大厅' } },
  ...change,
});

let mounted: MountedDialog;
const find = (selector: string) => mounted.page.find(selector);
const searchButton = () => find('.rl-search-btn');
const cells = () => mounted.page.findAll('.rl-row').map((r) => r.findAll('.rl-cell').map((c) => c.text()));

async function open(props: Record<string, unknown> = {}): Promise<void> {
  mounted = mountDialog(ReservationListModal, { show: false, date: '2025-03-08', reservations: [], ...props });
  await mounted.setProps({ show: true });
  await flushPromises();
}

async function clearPicker(): Promise<void> {
  await find('.rl-picker .n-input').trigger('mouseenter');
  await find('.rl-picker .n-base-clear__clear').trigger('click');
  await flushPromises();
}

afterEach(() => {
  mounted?.unmount();
  document.body.innerHTML = '';
});

describe('ReservationListModal', () => {
  it('opens on the given rows of the active date, titled by it, with their count and the picker focused', async () => {
    await open({ reservations: [row(), row({ id: 2 })] });
    expect(find('.rl-title').text()).toBe('03-08 预订详情');
    expect(find('.rl-count').text()).toBe('共 2 条');
    expect((find('.rl-picker input').element as HTMLInputElement).value).toBe('2025-03-08');
    expect(document.activeElement).toBe(find('.rl-picker input').element);
    expect(cells()[0]).toEqual(['18:30晚市', '王先生13911110001 备注：靠窗', 'A01大厅', '4 人', '已预订']);
  });

  it.each<[string, Partial<Reservation>, string[]]>([
    ['an unknown status and no party size', { status: 4, partySize: null }, ['—', '—']],
    ['seated', { status: 2 }, ['4 人', '已到店']],
    ['finished', { status: 3 }, ['4 人', '已完成']],
  ])('a row with %s', async (_name, change, [party, state]) => {
    await open({ reservations: [row(change)] });
    expect(cells()[0]!.slice(3)).toEqual([party, state]);
  });

  it.each([
    [1, 'st-1'],
    [2, 'st-2'],
    [3, 'st-3'],
    [0, ''],
  ])('status %i is drawn with "%s"', async (status, style) => {
    await open({ reservations: [row({ status })] });
    expect(find('.rl-pill').classes().filter((c) => c.startsWith('st-')).join('')).toBe(style);
  });

  it('a row without time, name, table or extras shows dashes and no second lines', async () => {
    await open({
      reservations: [row({ reservationTime: null, customerName: '', customerPhone: '', notes: '', mealPeriodName: '', diningTable: null })],
    });
    expect(cells()[0]!.slice(0, 3)).toEqual(['—', '—', '—']);
    expect(find('.rl-sub').exists()).toBe(false);
  });

  it('clearing the picker titles it "预订详情" and disables the search', async () => {
    await open();
    await clearPicker();
    expect(find('.rl-title').text()).toBe('预订详情');
    expect(searchButton().attributes('disabled')).toBeDefined();
    await searchButton().trigger('click');
    expect(mounted.dialog.emitted('search')).toBeUndefined();
  });

  it('searches the picked date; a new opening starts again from the desk\'s date', async () => {
    await open();
    await find('.rl-picker input').setValue('2025-03-10');
    await find('.rl-picker input').trigger('blur');
    await flushPromises();
    expect(find('.rl-title').text()).toBe('03-10 预订详情');
    await searchButton().trigger('click');
    expect(mounted.dialog.emitted('search')).toEqual([['2025-03-10']]);

    await mounted.setProps({ show: false });
    await mounted.setProps({ show: true, date: '2025-03-09' });
    expect(find('.rl-title').text()).toBe('03-09 预订详情');
  });

  it.each([
    ['with rows the rows stay', [row()], true, ''],
    ['without rows the box reads 加载中…', [], false, '加载中…'],
  ])('while a search runs, %s and the button reads 查询中', async (_name, reservations, rowsShown, boxText) => {
    await open({ reservations, loading: true });
    expect(find('.rl-row').exists()).toBe(rowsShown);
    if (boxText) expect(find('.rl-empty').text()).toBe(boxText);
    expect(searchButton().text()).toBe('查询中');
    expect(searchButton().attributes('disabled')).toBeDefined();
  });

  it('a date without reservations reads 暂无预订记录 and counts 0', async () => {
    await open({ reservations: [row()] });
    await mounted.setProps({ reservations: [] });
    expect(find('.rl-empty').text()).toBe('暂无预订记录');
    expect(find('.rl-count').text()).toBe('共 0 条');
  });

  it.each([
    ['the close button', () => find('.dialog-close').trigger('click')],
    ['the dimmed background', () => mounted.clickBackground()],
  ])('%s closes it', async (_name, close) => {
    await open();
    await close();
    expect(mounted.dialog.emitted('update:show')).toEqual([[false]]);
  });

  it('打印 and 导出 ask for the sheet and the file of the rows shown; both wait while a search runs', async () => {
    await open({ reservations: [row()] });
    const [print, exportButton] = mounted.page.findAll('.rl-out-btn');
    expect([print!.text(), exportButton!.text()]).toEqual(['打印', '导出']);
    await print!.trigger('click');
    await exportButton!.trigger('click');
    expect(mounted.dialog.emitted('print')).toEqual([[]]);
    expect(mounted.dialog.emitted('export')).toEqual([[]]);
    await mounted.setProps({ loading: true });
    expect(print!.attributes('disabled')).toBeDefined();
    expect(exportButton!.attributes('disabled')).toBeDefined();
  });
});
