import { mount } from '@vue/test-utils';
import { describe, expect, it, vi } from 'vitest';
import type { TableSection, TableView } from '../desk/types';
import TableCardGrid from './TableCardGrid.vue';
import TableOverview from './TableOverview.vue';

const view = (change: Partial<TableView> = {}): TableView => ({
  id: 1,
  code: 'A01',
  capacity: 4,
  area: '大厅',
  categoryId: 1,
  status: 'booked',
  statusText: '已预订',
  people: 2,
  guest: '王先生',
  time: '18:30',
  waiter: '林晓',
  phone: '13911110001',
  remark: '',
  reservationId: 9,
  ...change,
});
/** The grid of one area with a single card. */
const card = (change: Partial<TableView> = {}) =>
  mount(TableCardGrid, { props: { tables: [view(change)], lateByTable: new Map<number, number>(), highlighted: new Set<number>() } });
const free = (id: number) => view({ id, code: `A0${id}`, status: 'free', statusText: '可预订', guest: '', time: '', waiter: '', phone: '', reservationId: null });

describe('table card', () => {
  it.each<[string, Partial<TableView>, string, string]>([
    ['an 11-digit phone is masked', {}, '139****0001', '查看详情'],
    ['a 10-digit phone stays', { phone: '1391111000' }, '1391111000', '查看详情'],
    ['a 12-digit phone stays', { phone: '139111100012' }, '139111100012', '查看详情'],
    ['a prefixed phone stays', { phone: '+8613911110001' }, '+8613911110001', '查看详情'],
    ['a hyphenated phone stays', { phone: '139-1111-0001' }, '139-1111-0001', '查看详情'],
    ['a booked table without phone', { phone: '' }, '点击立即预订', '查看详情'],
    ['a free table leaves out the words', { status: 'free', phone: '' }, '点击立即预订', ''],
  ])('foot: %s', (_name, change, phone, more) => {
    const grid = card(change);
    expect(grid.find('.phone').text()).toBe(phone);
    expect(grid.find('.more').text()).toBe(more);
  });

  it.each([
    [null, '桌台'],
    [0, '桌台'],
    [6, '6 人桌'],
  ])('capacity %s reads "%s"', (capacity, text) => {
    expect(card({ capacity }).find('.capacity').text()).toBe(text);
  });

  it.each<[string, Partial<TableView>, string]>([
    ['a guest without server keeps the separator', { waiter: '' }, '18:30 · '],
    ['a free table is idle', { guest: '' }, '当前时段空置'],
  ])('body: %s', (_name, change, line) => {
    expect(card(change).find('.when').text()).toBe(line.trim());
  });

  it('a completed table shows its guest and the plain badge, and hands itself on when clicked', async () => {
    const grid = card({ status: 'completed', statusText: '已完成' });
    const table = grid.props('tables')[0];
    expect(grid.find('.table-card').classes()).toContain('is-completed');
    expect(grid.find('.badge').text()).toBe('已完成');
    expect(grid.find('.guest').text()).toBe('王先生');
    // Nothing focusable inside the card's own button.
    expect(grid.find('.table-card').findAll('button, [tabindex]')).toHaveLength(0);
    await grid.find('.table-card').trigger('click');
    expect(grid.emitted('select')).toEqual([[table]]);
    // Its finished reservation stays viewable, without booking it too.
    await grid.find('button.more').trigger('click');
    expect(grid.emitted('detail')).toEqual([[table]]);
    expect(grid.emitted('select')).toHaveLength(1);
  });
});

describe('a grid of cards', () => {
  const tables = [free(1), view({ id: 2, code: 'A02' }), view({ id: 3, code: 'A03', status: 'completed', statusText: '已完成' })];
  const grid = () => mount(TableCardGrid, { props: { tables, lateByTable: new Map<number, number>(), highlighted: new Set<number>() } });

  it.each<[string, number, string, KeyboardEventInit | null, string | null]>([
    ['a click inside a card', 1, '.phone', null, 'A02'],
    ['Enter on a card', 0, '.table-card', { key: 'Enter' }, 'A01'],
    ['Space on a card', 2, '.table-card', { key: ' ' }, 'A03'],
    ['another key on a card', 1, '.table-card', { key: 'a' }, null],
    ['Enter on the detail button', 2, 'button.more', { key: 'Enter' }, null],
  ])('%s selects the table of that card or none', async (_name, index, selector, key, selected) => {
    const wrapper = grid();
    const target = wrapper.findAll('.table-slot')[index]!.find(selector);
    const event = key ? new KeyboardEvent('keydown', { ...key, bubbles: true, cancelable: true }) : new MouseEvent('click', { bubbles: true });
    target.element.dispatchEvent(event);
    expect((wrapper.emitted('select') ?? []).map(([t]) => (t as TableView).code)).toEqual(selected ? [selected] : []);
    // A key that selects does not also scroll the overview.
    if (key) expect(event.defaultPrevented).toBe(selected !== null);
  });

  it('after the tables change, a card still stands for its own table', async () => {
    const wrapper = grid();
    await wrapper.setProps({ tables: [...tables].reverse() });
    await wrapper.findAll('.table-card')[0]!.trigger('click');
    await wrapper.findAll('button.more')[0]!.trigger('click');
    expect(wrapper.emitted('select')).toEqual([[tables[2]]]);
    expect(wrapper.emitted('detail')).toEqual([[tables[2]]]);
  });
});

describe('TableOverview', () => {
  const sections: TableSection[] = [
    { id: 1, name: '大厅', tables: [free(1), free(2)] },
    { id: 4, name: '露台', tables: [] },
  ];

  it('in "all" mode: area heads with counts, the empty area text and the total', () => {
    const overview = mount(TableOverview, { props: { sections } });
    expect(overview.find('.title-main').text()).toBe('全部分类');
    expect(overview.findAll('.area-head').map((h) => h.text())).toEqual(['大厅2 桌', '露台0 桌']);
    expect(overview.find('.area-empty').text()).toBe('该分类下暂无桌位');
    expect(overview.find('.legend-total').text()).toBe('共 2 桌');
  });

  it('a collapsed area stays collapsed across a switch to "category" and back', async () => {
    const overview = mount(TableOverview, { props: { sections } });
    await overview.findAll('.area-head')[0]!.trigger('click');
    expect(overview.findAll('.table-card')).toHaveLength(0);
    expect(overview.find('.chevron').classes()).toContain('is-collapsed');

    await overview.setProps({ layoutMode: 'category', sections: [sections[0]!] });
    expect(overview.findAll('.area-head')).toHaveLength(0);
    expect(overview.findAll('.table-card')).toHaveLength(2);
    expect(overview.find('.title-main').text()).toBe('大厅');

    await overview.setProps({ layoutMode: 'all', sections });
    expect(overview.findAll('.table-card')).toHaveLength(0);
  });

  it.each([
    ['while loading only the mask shows', true, false, true],
    ['after loading "暂无餐桌" shows', false, true, false],
  ])('no sections: %s', (_name, loading, emptyText, mask) => {
    const overview = mount(TableOverview, { props: { sections: [], loading } });
    expect(overview.find('.no-tables').exists()).toBe(emptyText);
    expect(overview.find('.loading-mask').exists()).toBe(mask);
    expect(overview.find('.legend-total').text()).toBe('共 0 桌');
  });

  it.each<[string, { sections: TableSection[]; failed?: boolean }]>([
    ['an area whose tables failed', { sections: [sections[0]!, { id: 4, name: '露台', tables: [], failed: true }] }],
    ['areas that failed to load', { sections: [], failed: true }],
  ])('%s: "餐桌加载失败" with 重试 in its place, no count and no total', async (_name, props) => {
    const overview = mount(TableOverview, { props });
    const failure = overview.find('.load-failed');
    expect(failure.text()).toBe('餐桌加载失败重试');
    expect(overview.find('.area-empty').exists()).toBe(false);
    expect(overview.find('.no-tables').exists()).toBe(false);
    expect(overview.find('.legend-total').exists()).toBe(false);
    expect(overview.findAll('.area-count').map((c) => c.text())).toEqual(props.sections.length ? ['2 桌'] : []);
    await failure.find('button').trigger('click');
    expect(overview.emitted('retry')).toHaveLength(1);
  });

  it('"category" mode without sections is titled 当前分类', () => {
    const overview = mount(TableOverview, { props: { sections: [], layoutMode: 'category' } });
    expect(overview.find('.title-main').text()).toBe('当前分类');
  });

  it('scrolls back to the top when the display mode changes', async () => {
    const scrollTo = vi.fn();
    Element.prototype.scrollTo = scrollTo;
    const overview = mount(TableOverview, { props: { sections } });
    await overview.setProps({ layoutMode: 'category' });
    expect(scrollTo).toHaveBeenCalledWith({ top: 0 });
  });
});

describe('late and highlighted cards', () => {
  it('a late table says by how much beside its own state; a highlighted one is marked; others are neither', () => {
    const overview = mount(TableOverview, {
      props: {
        sections: [{ id: 1, name: '大厅', tables: [view(), free(2), view({ id: 3, code: 'A03' })] }],
        lateByTable: new Map([[1, 12]]),
        highlighted: new Set([2]),
      },
    });
    const cards = overview.findAll('.table-card');
    expect(cards.map((c) => c.find('.late').exists() ? c.find('.late').text() : '')).toEqual(['迟到 12 分钟', '', '']);
    expect(cards[0]!.classes()).toEqual(expect.arrayContaining(['is-booked', 'is-late']));
    expect(cards[0]!.find('.badge').text()).toBe('已预订');
    expect(cards.map((c) => c.classes('is-highlighted'))).toEqual([false, true, false]);
  });
});
