import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { nextTick } from 'vue';
import MonthCard from './MonthCard.vue';

afterEach(() => {
  document.body.innerHTML = '';
});

// Today is 8 March 2025 unless a test says otherwise.
const mountCard = (year: number, month: number, todayKey = '2025-03-08') =>
  mount(MonthCard, { props: { year, month, todayKey }, attachTo: document.body });
type Card = ReturnType<typeof mountCard>;

/** Everything the card reported, as "year 2026" / "month 1". */
function reported(card: Card): string[] {
  return Object.entries(card.emitted())
    .filter(([name]) => name.startsWith('update:'))
    .flatMap(([name, calls]) => (calls as unknown[][]).map((args) => ({ name: name.slice(7), value: args[0] })))
    .map(({ name, value }) => `${name} ${value}`);
}

async function openPicker(card: Card): Promise<HTMLElement> {
  await card.find('.mc-center').trigger('click');
  await flushPromises();
  return document.querySelector<HTMLElement>('.month-picker')!;
}

const disabledMonths = (picker: HTMLElement) =>
  [...picker.querySelectorAll<HTMLButtonElement>('.mp-month')].filter((b) => b.disabled).map((b) => b.textContent!.trim());

describe('MonthCard', () => {
  it('shows the year above the month', () => {
    const card = mountCard(2025, 3);
    expect(card.find('.mc-year').text()).toBe('2025 年');
    expect(card.find('.mc-month').text()).toBe('3月');
  });

  it.each([
    ['today\'s month', 2025, 3, { prevMonth: true, prevYear: true, months: ['1 月', '2 月'] }],
    ['a later month of today\'s year', 2025, 7, { prevMonth: false, prevYear: true, months: ['1 月', '2 月'] }],
    ['a later year', 2026, 1, { prevMonth: false, prevYear: false, months: [] }],
  ])('in %s the refused steps are disabled', async (_name, year, month, expected) => {
    const card = mountCard(year, month);
    const picker = await openPicker(card);
    expect({
      prevMonth: card.find<HTMLButtonElement>('.mc-prev').element.disabled,
      prevYear: picker.querySelector<HTMLButtonElement>('.mp-prev')!.disabled,
      months: disabledMonths(picker),
    }).toEqual(expected);
    expect(card.find<HTMLButtonElement>('.mc-next').element.disabled).toBe(false);
    expect(picker.querySelector<HTMLButtonElement>('.mp-next')!.disabled).toBe(false);
  });

  it.each([
    ['next from December gives January of the next year', 2025, 12, '.mc-next', ['year 2026', 'month 1']],
    ['previous from January gives December of the year before', 2026, 1, '.mc-prev', ['year 2025', 'month 12']],
    ['next within a year changes only the month', 2025, 5, '.mc-next', ['month 6']],
    ['previous from today\'s month is refused', 2025, 3, '.mc-prev', []],
  ])('month step: %s', async (_name, year, month, button, expected) => {
    const card = mountCard(year, month);
    await card.find(button).trigger('click');
    expect(reported(card)).toEqual(expected);
    expect(document.querySelector('.month-picker')).toBeNull(); // the steps never open the picker
  });

  it('reports the year before the month when both change', async () => {
    const card = mountCard(2025, 12);
    const order: string[] = [];
    await card.setProps({
      'onUpdate:year': () => order.push('year'),
      'onUpdate:month': () => order.push('month'),
    } as never);
    await card.find('.mc-next').trigger('click');
    expect(order).toEqual(['year', 'month']);
  });

  it.each([
    ['previous year onto a month before today\'s keeps the month', 2026, 2, '.mp-prev', ['year 2025']],
    ['previous year within today\'s year is refused', 2025, 5, '.mp-prev', []],
    ['next year', 2025, 5, '.mp-next', ['year 2026']],
  ])('year step: %s, and the picker stays open', async (_name, year, month, button, expected) => {
    const card = mountCard(year, month);
    const picker = await openPicker(card);
    picker.querySelector<HTMLButtonElement>(button)!.click();
    await flushPromises();
    expect(reported(card)).toEqual(expected);
    expect(document.querySelector('.month-picker')).not.toBeNull();
  });

  it.each([
    ['an enabled month is shown and the picker closes', '5 月', ['month 5'], false],
    ['a disabled month does nothing', '2 月', [], true],
  ])('picking: %s', async (_name, text, expected, stillOpen) => {
    const card = mountCard(2025, 3);
    const picker = await openPicker(card);
    const button = [...picker.querySelectorAll<HTMLButtonElement>('.mp-month')].find((b) => b.textContent!.trim() === text)!;
    button.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    await flushPromises();
    expect(reported(card)).toEqual(expected);
    expect(card.find('.mc-center').attributes('aria-expanded')).toBe(String(stillOpen));
  });

  it('marks the shown month in the picker', async () => {
    const picker = await openPicker(mountCard(2025, 4));
    expect([...picker.querySelectorAll('.mp-month.is-active')].map((b) => b.textContent!.trim())).toEqual(['4 月']);
  });

  it('follows the day over a month end: today\'s new month becomes the earliest', async () => {
    const card = mountCard(2025, 4, '2025-03-31');
    expect(card.find<HTMLButtonElement>('.mc-prev').element.disabled).toBe(false);
    await card.setProps({ todayKey: '2025-04-01' });
    await nextTick();
    expect(card.find<HTMLButtonElement>('.mc-prev').element.disabled).toBe(true);
  });
});
