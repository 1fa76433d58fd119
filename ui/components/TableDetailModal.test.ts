import { flushPromises } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { nextTick } from 'vue';
import type { ReservationEdit, TableView } from '../desk/types';
import { mountDialog, type MountedDialog } from '../testing/mount-dialog';
import TableDetailModal from './TableDetailModal.vue';

const record = (change: Partial<TableView> = {}): TableView => ({
  id: 101,
  code: 'A01',
  capacity: 4,
  area: '大厅',
  categoryId: 1,
  status: 'booked',
  statusText: '已预订',
  people: 3,
  guest: '王先生',
  time: '18:30',
  waiter: '林晓',
  phone: '13911110001',
  remark: '靠窗',
  reservationId: 9001,
  ...change,
});

let mounted: MountedDialog;
const find = (selector: string) => mounted.page.find(selector);
const buttons = () => mounted.page.findAll('.td-actions button').map((b) => b.text());
const button = (text: string) => mounted.page.findAll('.td-actions button').find((b) => b.text() === text)!;
const input = (placeholder: string) => find(`[placeholder="${placeholder}"]`);
const value = (placeholder: string) => (input(placeholder).element as HTMLInputElement).value;
const saved = () => (mounted.dialog.emitted('save') as [ReservationEdit][] | undefined)?.map(([edit]) => edit) ?? [];

async function open(table: TableView): Promise<void> {
  mounted = mountDialog(TableDetailModal, { show: false, table });
  await mounted.setProps({ show: true });
  await flushPromises();
}

async function reopen(): Promise<void> {
  await mounted.setProps({ show: false });
  await mounted.setProps({ show: true });
}

afterEach(() => {
  mounted?.unmount();
  document.body.innerHTML = '';
});

describe('TableDetailModal', () => {
  it('shows the record in the view mode: summary, rows in full, "暂无" for what is missing', async () => {
    await open(record({ time: '', remark: '', people: 0 }));
    expect(find('.td-title').text()).toBe('餐位详情');
    expect(find('.td-summary').text()).toBe('A01已预订4 人桌 · 大厅');
    expect(mounted.page.findAll('.td-row').map((r) => r.text())).toEqual([
      '客人称呼王先生',
      '就餐人数暂无',
      '到店时间暂无',
      '服务人员林晓',
      '联系方式13911110001',
      '备注暂无',
    ]);
    // "暂无" is drawn as an absent value, not as data.
    expect(mounted.page.findAll('.td-value.is-absent').map((v) => v.text())).toEqual(['暂无', '暂无', '暂无']);
  });

  it.each([
    ['capacity and area', { capacity: 6, area: '包间' }, '6 人桌 · 包间'],
    ['no capacity', { capacity: 0 }, '大厅'],
    ['no area', { area: '' }, '4 人桌'],
    ['neither', { capacity: null, area: '' }, null],
  ])('summary with %s', async (_name, change, text) => {
    await open(record(change));
    expect(find('.td-meta').exists() ? find('.td-meta').text() : null).toBe(text);
  });

  it.each<[string, Partial<TableView>, boolean, string[]]>([
    ['booked, view', {}, false, ['编辑', '取消预订', '已到店']],
    ['booked, edit', {}, true, ['取消', '保存']],
    ['seated', { status: 'seated', statusText: '已到店' }, false, ['取消预订', '就餐完毕']],
    ['completed', { status: 'completed', statusText: '已完成' }, false, []],
  ])('actions when %s', async (_name, change, editing, expected) => {
    await open(record(change));
    if (editing) await button('编辑').trigger('click');
    expect(buttons()).toEqual(expected);
  });

  it.each<[Partial<TableView>, string, string]>([
    [{}, '取消预订', 'cancel'],
    [{}, '已到店', 'arrive'],
    [{ status: 'seated', statusText: '已到店' }, '取消预订', 'cancel'],
    [{ status: 'seated', statusText: '已到店' }, '就餐完毕', 'finish'],
  ])('"%s" raises %s with the table\'s id and stays open', async (change, text, event) => {
    await open(record(change));
    await button(text).trigger('click');
    expect(mounted.dialog.emitted(event)).toEqual([[101]]);
    expect(mounted.dialog.emitted('update:show')).toBeUndefined();
  });

  it('saves the form as typed, with the table\'s id; cleared phone and remark are sent empty', async () => {
    await open(record());
    await button('编辑').trigger('click');
    expect(find('.td-title').text()).toBe('编辑预订');
    expect(document.activeElement).toBe(input('请输入称呼').element);
    await input('请输入称呼').setValue(' 李女士 ');
    await input('请输入手机号').setValue('');
    await input('如 靠窗、忌口等').setValue('');
    await find('.n-switch').trigger('click');
    await button('保存').trigger('click');
    expect(saved()).toEqual([{ id: 101, guest: ' 李女士 ', people: 3, time: '18:30', phone: '', remark: '', sms: false }]);
  });

  it.each([
    ['HH:mm:ss from the service', '18:30:00', '18:30'],
    ['HH:mm', '19:05', '19:05'],
    ['free text', '晚上7点', ''],
  ])('the arrival time is a time picker: %s edits and saves as HH:mm', async (_name, time, edited) => {
    await open(record({ time }));
    await button('编辑').trigger('click');
    expect((find('.td-time input').element as HTMLInputElement).value).toBe(edited);
    await button('保存').trigger('click');
    expect(saved()[0]!.time).toBe(edited);
  });

  it('a reservation without party size edits as 0 and saves 0', async () => {
    await open(record({ people: 0 }));
    await button('编辑').trigger('click');
    expect(value('请输入人数')).toBe('0');
    await button('保存').trigger('click');
    expect(saved()[0]!.people).toBe(0);
  });

  it.each([
    ['capacity 4 caps the party at 4', 4, '9', '4'],
    ['no capacity: no upper bound', null, '90', '90'],
    ['never below 1', 4, '0', '1'],
    ['a fraction becomes a whole number', 4, '2.4', '2'],
  ])('%s', async (_name, capacity, typed, shown) => {
    await open(record({ capacity }));
    await button('编辑').trigger('click');
    const field = input('请输入人数');
    await field.setValue(typed);
    await field.trigger('blur');
    await flushPromises();
    expect(value('请输入人数')).toBe(shown);
    await button('保存').trigger('click');
    expect(saved()[0]!.people).toBe(Number(shown));
  });

  it('"取消" keeps typed values for the next "编辑"; a new opening shows the record again', async () => {
    await open(record());
    await button('编辑').trigger('click');
    await input('请输入称呼').setValue('李女士');
    await button('取消').trigger('click');
    expect(find('.td-row .td-value').text()).toBe('王先生'); // the view shows the record
    await button('编辑').trigger('click');
    expect(value('请输入称呼')).toBe('李女士');

    await reopen();
    expect(find('.td-title').text()).toBe('餐位详情');
    await button('编辑').trigger('click');
    expect(value('请输入称呼')).toBe('王先生');
  });

  it.each([
    ['the close button', () => find('.dialog-close').trigger('click')],
    ['the dimmed background', () => mounted.clickBackground()],
    [
      'the Escape key',
      () => {
        document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true }));
        return nextTick();
      },
    ],
  ])('%s closes it', async (_name, close) => {
    await open(record());
    await close();
    expect(mounted.dialog.emitted('update:show')).toEqual([[false]]);
  });
});

describe('a phone already booked that day, in the edit form', () => {
  const day = [
    { id: 9001, status: 1, customerPhone: '13911110001', reservationTime: '18:30:00', mealPeriodName: '晚市', diningTable: { name: 'A01' } },
    { id: 9002, status: 2, customerPhone: '13922220002', reservationTime: '12:00:00', mealPeriodName: '午餐', diningTable: { name: 'B02' } },
  ];

  it('names another reservation of the typed phone, never the one being edited, and only while editing', async () => {
    mounted = mountDialog(TableDetailModal, { show: false, table: record(), dayReservations: day });
    await mounted.setProps({ show: true });
    await flushPromises();
    expect(find('.phone-warning').exists()).toBe(false);
    await button('编辑').trigger('click');
    expect(find('.phone-warning').exists()).toBe(false); // its own phone
    await input('请输入手机号').setValue('13922220002');
    expect(find('.phone-warning').text()).toBe('该手机号当天已有预订：B02 · 12:00 午餐');
    await mounted.page.findAll('.td-actions button').find((b) => b.text() === '取消')!.trigger('click');
    expect(find('.phone-warning').exists()).toBe(false);
  });
});
