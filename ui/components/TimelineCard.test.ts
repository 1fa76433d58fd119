import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import type { TimelineItem } from '../desk/types';
import TimelineCard from './TimelineCard.vue';

const item = (change: Partial<TimelineItem> = {}): TimelineItem => ({
  id: 1,
  time: '18:30',
  guest: '王先生',
  code: 'A01',
  people: '4 人',
  status: 1,
  statusText: '已预订',
  ...change,
});

// Today is 8 March 2025 throughout.
const todayKey = '2025-03-08';

describe('TimelineCard', () => {
  it.each([
    ['2025-03-08', '今日时间轴'],
    ['', '今日时间轴'],
    ['2025-03-09', '03-09 时间轴'],
  ])('date "%s" is titled %s', (date, title) => {
    expect(mount(TimelineCard, { props: { items: [], date, todayKey } }).find('.tl-title').text()).toBe(title);
  });

  it.each([
    ['loading: neither rows nor the empty text', true, '加载中…'],
    ['loaded without rows: the empty text', false, '暂无预订记录'],
  ])('%s', (_name, loading, text) => {
    const card = mount(TimelineCard, { props: { items: [], date: '2025-03-09', todayKey, loading } });
    expect(card.find('.tl-empty').text()).toBe(text);
    expect(card.find('.tl-list').exists()).toBe(false);
  });

  it.each<[string, Partial<TimelineItem>, string, string]>([
    ['people and state', {}, '4 人 · 已预订', 'tone-amber'],
    ['no party size: the state alone', { people: '', status: 2, statusText: '已到店' }, '已到店', 'tone-red'],
    ['an unknown code: the people alone', { status: 4, statusText: '' }, '4 人', 'tone-amber'],
    ['finished', { status: 3, statusText: '已完成' }, '4 人 · 已完成', 'tone-green'],
  ])('meta line: %s', (_name, change, meta, tone) => {
    const row = mount(TimelineCard, { props: { items: [item(change)], todayKey } }).find('.tl-item');
    expect(row.find('.tl-meta').text()).toBe(meta);
    expect(row.classes()).toContain(tone);
  });

  it('shows the empty state without items, and raises detail from its link', async () => {
    const card = mount(TimelineCard, { props: { items: [], todayKey } });
    expect(card.find('.tl-empty').text()).toBe('暂无预订记录');
    await card.find('.tl-more').trigger('click');
    expect(card.emitted('detail')).toEqual([[]]);
  });
});
