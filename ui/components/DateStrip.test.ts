import { mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import DateStrip from './DateStrip.vue';

const TODAY = '2025-03-08';

function mountStrip(startDate = TODAY, activeDate = TODAY) {
  return mount(DateStrip, { props: { startDate, activeDate, todayKey: TODAY }, attachTo: document.body });
}

beforeEach(() => {
  Element.prototype.scrollBy = vi.fn();
  Element.prototype.scrollTo = vi.fn();
});
afterEach(() => {
  document.body.innerHTML = '';
});

describe('DateStrip', () => {
  it('draws 30 cells from the start date with today, tomorrow and lunar lines', () => {
    const cells = mountStrip().findAll('.day-cell');
    expect(cells).toHaveLength(30);
    expect(cells.slice(0, 3).map((c) => c.text())).toEqual(['今天8初九', '明天9初十', '周一10十一']);
    expect(cells.filter((c) => c.classes('is-active')).map((c) => c.attributes('data-key'))).toEqual([TODAY]);
  });

  it('a click on a day reports it as the active date', async () => {
    const strip = mountStrip();
    await strip.findAll('.day-cell')[3]!.trigger('click');
    expect(strip.emitted('update:activeDate')).toEqual([['2025-03-11']]);
  });

  it.each([
    [0, -392],
    [1, 392],
  ])('week button %i scrolls the row by %i px and changes no date', async (index, left) => {
    const strip = mountStrip();
    await strip.findAll('.week-btn')[index]!.trigger('click');
    expect(Element.prototype.scrollBy).toHaveBeenCalledWith({ left, behavior: 'smooth' });
    expect(strip.emitted('update:activeDate')).toBeUndefined();
    expect(strip.emitted('today')).toBeUndefined();
  });

  it.each([
    ['today active in today\'s month', TODAY, TODAY, true],
    ['another day active', TODAY, '2025-03-10', false],
    ['today active but the strip starts in another month', '2025-04-01', TODAY, false],
  ])('back-to-today with %s: disabled %s', (_name, start, active, disabled) => {
    const button = mountStrip(start, active).find('.today-btn');
    expect(button.attributes('disabled') !== undefined).toBe(disabled);
  });

  it('back-to-today raises today once', async () => {
    const strip = mountStrip(TODAY, '2025-03-10');
    await strip.find('.today-btn').trigger('click');
    expect(strip.emitted('today')).toEqual([[]]);
  });

  it('centres the active cell after the active date changes, not at creation', async () => {
    const strip = mountStrip();
    await nextTick();
    await new Promise(requestAnimationFrame);
    expect(Element.prototype.scrollTo).not.toHaveBeenCalled();
    await strip.setProps({ activeDate: '2025-03-20' });
    await nextTick();
    await new Promise(requestAnimationFrame);
    expect(Element.prototype.scrollTo).toHaveBeenCalledTimes(1);
  });

  it('follows today when the day rolls over', async () => {
    const strip = mountStrip();
    await strip.setProps({ todayKey: '2025-03-09' });
    await nextTick();
    expect(strip.findAll('.week').slice(0, 2).map((w) => w.text())).toEqual(['周六', '今天']);
    expect(strip.find('.today-btn').attributes('disabled')).toBeUndefined();
  });
});
