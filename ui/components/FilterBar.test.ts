import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import type { Id, LayoutMode, MealOption } from '../desk/types';
import FilterBar from './FilterBar.vue';

const MEALS: MealOption[] = [
  { id: 3, label: '午餐' },
  { id: '4', label: '晚市' },
];
const AREAS = ['大厅', '包间', '窗边'];

interface BarProps {
  meals?: MealOption[];
  areas?: string[];
  activeMealId?: Id | null;
  selectedArea?: string;
  layoutMode?: LayoutMode;
}

const mountBar = (props: BarProps = {}) => mount(FilterBar, { props });
const chipTexts = (bar: ReturnType<typeof mountBar>, group: string) =>
  bar.findAll(`.${group} .chip`).map((c) => `${c.classes('is-active') ? '*' : ''}${c.text()}`);

describe('FilterBar', () => {
  it.each<[string, BarProps, string[], string]>([
    ['no visible meal periods', { meals: [] }, [], '暂无餐段'],
    ['the active id', { meals: MEALS, activeMealId: 3 }, ['*午餐', '晚市'], ''],
    ['a text id against the same digits as a number', { meals: MEALS, activeMealId: '3' }, ['午餐', '晚市'], ''],
    ['no active meal', { meals: MEALS, activeMealId: null }, ['午餐', '晚市'], ''],
  ])('meal chips with %s', (_name, props, chips, empty) => {
    const bar = mountBar(props);
    expect(chipTexts(bar, 'meal-chips')).toEqual(chips);
    expect(bar.findAll('.chip-empty').map((e) => e.text())).toEqual(empty ? [empty, '暂无区域'] : ['暂无区域']);
  });

  it.each([
    ['another chip reports its id', 1, [['4']]],
    ['the active chip again changes nothing', 0, undefined],
  ])('a click on a meal chip: %s', async (_name, index, emitted) => {
    const bar = mountBar({ meals: MEALS, activeMealId: 3 });
    await bar.findAll('.meal-chips .chip')[index]!.trigger('click');
    expect(bar.emitted('update:activeMealId')).toEqual(emitted);
  });

  it.each<[LayoutMode, string[]]>([
    ['all', []],
    ['category', ['大厅', '*包间', '窗边']],
  ])('in the mode "%s" with areas the area chips are %j', (layoutMode, chips) => {
    const bar = mountBar({ areas: AREAS, selectedArea: '包间', layoutMode });
    expect(chipTexts(bar, 'area-chips')).toEqual(chips);
    expect(bar.find('.filter-right .chip-empty').exists()).toBe(false);
  });

  it.each<LayoutMode>(['all', 'category'])('without areas the mode "%s" shows "暂无区域" and selects none', (layoutMode) => {
    const bar = mountBar({ areas: [], selectedArea: '包间', layoutMode });
    expect(bar.find('.filter-right .chip-empty').text()).toBe('暂无区域');
    expect(bar.find('.area-chips').exists()).toBe(false);
    expect(bar.emitted('update:selectedArea')).toEqual([['']]);
  });

  it('a click on an area chip selects it', async () => {
    const bar = mountBar({ areas: AREAS, selectedArea: '大厅', layoutMode: 'category' });
    await bar.findAll('.area-chips .chip')[2]!.trigger('click');
    expect(bar.emitted('update:selectedArea')).toEqual([['窗边']]);
  });

  it.each<[string, string, string[] | null, unknown]>([
    ['nothing selected at creation takes the first area', '', null, [['大厅']]],
    ['a selected area that exists stays', '包间', null, undefined],
    ['a new restaurant\'s list without the selected name takes its first area', '窗边', ['雅间', '散座'], [['雅间']]],
    ['a new list that still holds the selected name keeps it', '包间', ['包间', '露台'], undefined],
  ])('area auto-selection: %s', async (_name, selectedArea, nextAreas, emitted) => {
    const bar = mountBar({ areas: AREAS, selectedArea, layoutMode: 'all' });
    if (nextAreas) await bar.setProps({ areas: nextAreas });
    expect(bar.emitted('update:selectedArea')).toEqual(emitted);
  });

  it('switching to "category" shows the auto-selected first area as active', async () => {
    const bar = mountBar({ areas: AREAS, layoutMode: 'all' });
    const [[selected]] = bar.emitted('update:selectedArea') as [[string]];
    await bar.setProps({ selectedArea: selected, layoutMode: 'category' });
    expect(chipTexts(bar, 'area-chips')).toEqual(['*大厅', '包间', '窗边']);
  });

  it.each<[LayoutMode, LayoutMode, string, number, boolean]>([
    ['all', 'category', '切换为按分类展示', 0, true],
    ['category', 'all', '切换为全部展示', 4, false],
  ])('the mode button in "%s" switches to "%s" (%s)', async (layoutMode, next, label, squares, dashes) => {
    const bar = mountBar({ layoutMode });
    const button = bar.find('.mode-btn');
    expect(button.attributes('aria-label')).toBe(label);
    expect(button.findAll('rect')).toHaveLength(squares);
    expect(button.find('path').exists()).toBe(dashes);
    await button.trigger('click');
    expect(bar.emitted('update:layoutMode')).toEqual([[next]]);
  });
});
