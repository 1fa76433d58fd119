import { flushPromises } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { useUserStore } from '../core/user-store';
import { getTableTree } from '../desk/desk-api';
import type { ReservationRequest, CategoryWithTables, MealPeriod } from '../desk/types';
import { installFakeDeskService, type FakeDeskService } from '../testing/fake-desk-service';
import { mountDialog, type MountedDialog } from '../testing/mount-dialog';
import BookingModal from './BookingModal.vue';

const TODAY = '2025-03-08';
const TREE = 'GET /desktop/dining-tables/tree';
const MEALS: MealPeriod[] = [
  { meal_period_id: 3, name: '午餐' },
  { meal_period_id: 4, name: '晚餐', custom_name: '晚市' },
];
const CATEGORIES = [
  { id: 1, name: '大厅' },
  { id: 2, name: '包间' },
];
const tree = (taken: string[] = []): CategoryWithTables[] => [
  { id: 1, name: '大厅', children: [{ id: 101, name: 'A01', capacity: 4, isReserved: taken.includes('A01') }, { id: 102, name: 'A02', capacity: 0 }] },
  { id: 2, name: '包间', children: [{ id: 201, name: 'V01', capacity: 12, isReserved: taken.includes('V01') }] },
];

let service: FakeDeskService;
let mounted: MountedDialog;
const body = () => mounted.page;
const emitted = (event: string) => mounted.dialog.emitted(event);
const find = (selector: string) => body().find(selector);
const chip = (code: string) => body().findAll('.tp-chip').find((c) => c.find('.tp-code').text() === code)!;
const submitButton = () => find('.bm-submit');
const submitted = () => (mounted.dialog.emitted('submit') as [ReservationRequest][] | undefined)?.map(([request]) => request) ?? [];

const OPENED_AT = new Date(2025, 2, 8, 11, 7, 42);

async function open(props: Record<string, unknown> = {}): Promise<void> {
  mounted = mountDialog(BookingModal, {
    show: false,
    dateKey: TODAY,
    todayKey: TODAY,
    mealPeriodId: 3,
    storeName: '滨江店',
    restaurantId: 12,
    categories: CATEGORIES,
    mealPeriods: MEALS,
    loadTables: getTableTree,
    ...props,
  });
  await mounted.setProps({ show: true });
  await flushPromises();
}

async function openPicker(): Promise<void> {
  await find('.bm-table-line').trigger('click');
  await flushPromises();
}

async function fill(values: { guest?: string; phone?: string; remark?: string }): Promise<void> {
  if (values.guest !== undefined) await find('input[placeholder="请输入客人称呼"]').setValue(values.guest);
  if (values.phone !== undefined) await find('input[placeholder="请输入客人联系方式"]').setValue(values.phone);
  if (values.remark !== undefined) await find('textarea').setValue(values.remark);
}

/** A preset table is chosen once loaded, so the form is complete after this. */
async function openReady(props: Record<string, unknown> = {}): Promise<void> {
  await open({ initialTable: 'A01', activeArea: '大厅', ...props });
  await fill({ guest: '王先生', phone: '13911110001' });
}

beforeEach(() => {
  // A clock that runs: the framework drops an event reaching a second
  // listener within the millisecond those listeners were attached.
  vi.useFakeTimers({ toFake: ['Date'], shouldAdvanceTime: true, advanceTimeDelta: 1 });
  vi.setSystemTime(OPENED_AT);
  setActivePinia(createPinia());
  useUserStore().setLogin({ token: 'tk', user: { realName: '林晓' }, restaurants: [{ id: 12 }], defaultRestaurantId: 12 });
  service = installFakeDeskService({ [TREE]: () => tree() });
});
afterEach(() => {
  mounted?.unmount();
  service.restore();
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('BookingModal from a free table', () => {
  it('chooses that table in its area\'s tab and shows the fixed date and meal', async () => {
    await open({ initialTable: 'V01', activeArea: '包间' });
    expect(service.callsTo(TREE).map((c) => c.params)).toEqual([{ restaurantId: 12, date: TODAY, mealPeriodId: 3 }]);
    expect(find('.bm-codes').text()).toBe('V01');
    expect(find('.bm-meal-tag').text()).toBe('午餐');
    expect(find('.bm-date-line').element.tagName).toBe('DIV');
    expect(find('.bm-date-line').text()).toMatch(/^2025年3月8日 周六 /);
    await openPicker();
    expect(find('.tp-tab.is-active').text()).toBe('包间');
    expect(chip('V01').classes()).toContain('is-chosen');
  });

  it('a table taken meanwhile shows "已订出", disabled, and nothing is chosen', async () => {
    service.routes[TREE] = () => tree(['A01']);
    await open({ initialTable: 'A01', activeArea: '大厅' });
    expect(find('.bm-choose').text()).toBe('选择餐位');
    await openPicker();
    expect(chip('A01').text()).toBe('A01已订出');
    expect(chip('A01').attributes('disabled')).toBeDefined();
    expect(chip('A01').attributes('title')).toBe('已订出');
    expect(chip('A02').text()).toBe('A02—');
    await chip('A01').trigger('click');
    expect(find('.bm-choose').exists()).toBe(true);
  });

  it('tables of two areas are chosen together, in the order chosen', async () => {
    await open({ activeArea: '大厅' });
    await openPicker();
    await chip('A02').trigger('click');
    await body().findAll('.tp-tab')[1]!.trigger('click');
    await chip('V01').trigger('click');
    await fill({ guest: '王先生', phone: '13911110001' });
    await submitButton().trigger('click');
    expect(submitted()[0]).toMatchObject({
      tables: [
        { id: 102, code: 'A02', categoryName: '大厅' },
        { id: 201, code: 'V01', categoryName: '包间' },
      ],
      tableCodes: ['A02', 'V01'],
    });
  });

  it('without a meal period it asks for no tables and cannot be submitted', async () => {
    await open({ mealPeriodId: null, initialTable: 'A01' });
    await fill({ guest: '王先生', phone: '13911110001' });
    expect(service.calls).toEqual([]);
    expect(submitButton().attributes('disabled')).toBeDefined();
    await openPicker();
    expect(find('.tp-empty').text()).toBe('该区域暂无餐位');
  });
});

describe('submitting', () => {
  it('sends the trimmed form with the meal label and the arrival time as HH:mm', async () => {
    await openReady();
    await fill({ guest: ' 王先生 ', phone: ' 13911110001 ', remark: '   ' });
    await find('.n-switch').trigger('click');
    await submitButton().trigger('click');
    expect(submitted()).toEqual([
      {
        tables: [{ id: 101, code: 'A01', categoryName: '大厅' }],
        tableCodes: ['A01'],
        dateKey: TODAY,
        meal: '午餐',
        mealPeriodId: 3,
        guest: '王先生',
        phone: '13911110001',
        people: 2,
        time: '11:07',
        remark: '',
        sms: false,
      },
    ]);
    expect(emitted('update:show')).toBeUndefined(); // the desk closes it
  });

  it.each([
    ['a guest name of blanks', { guest: '  ' }],
    ['ten digits', { phone: '1391111000' }],
    ['eleven digits beginning with 2', { phone: '23911110001' }],
  ])('stays disabled with %s', async (_name, change) => {
    await openReady();
    await fill(change);
    expect(submitButton().attributes('disabled')).toBeDefined();
    await submitButton().trigger('click');
    expect(submitted()).toEqual([]);
  });

  it('the phone field takes at most 11 characters, blanks included', async () => {
    await open();
    expect(find('input[placeholder="请输入客人联系方式"]').attributes('maxlength')).toBe('11');
  });

  it.each([
    ['60', '50', false],
    ['0', '1', false],
    ['', '', true],
  ])('a party size typed as "%s" reads "%s" once the field is left; disabled: %s', async (typed, shown, disabled) => {
    await openReady();
    const field = find('.bm-number input');
    await field.setValue(typed);
    await field.trigger('blur');
    await flushPromises();
    expect((field.element as HTMLInputElement).value).toBe(shown);
    expect(submitButton().attributes('disabled') !== undefined).toBe(disabled);
  });

  it('while the desk creates the reservation the button reads "提交中…" and does nothing', async () => {
    await openReady({ loading: true });
    expect(submitButton().text()).toBe('提交中…');
    expect(submitButton().attributes('disabled')).toBeDefined();
    await find('input[placeholder="请输入客人称呼"]').trigger('keydown', { key: 'Enter' });
    expect(submitted()).toEqual([]);
  });

  it('after a failed create everything stays; the next opening starts afresh', async () => {
    await openReady();
    await fill({ remark: '靠窗' });
    await find('.n-switch').trigger('click');
    await submitButton().trigger('click');
    await mounted.setProps({ loading: true });
    await mounted.setProps({ loading: false }); // the create failed: the dialog is still open
    expect((find('textarea').element as HTMLTextAreaElement).value).toBe('靠窗');
    expect(find('.bm-codes').text()).toBe('A01');

    await mounted.setProps({ show: false });
    vi.setSystemTime(new Date(2025, 2, 8, 12, 30, 5));
    await mounted.setProps({ show: true, initialTable: '' });
    await flushPromises();
    expect((find('input[placeholder="请输入客人称呼"]').element as HTMLInputElement).value).toBe('');
    expect((find('textarea').element as HTMLTextAreaElement).value).toBe('');
    expect((find('.bm-number input').element as HTMLInputElement).value).toBe('2');
    expect((find('.bm-time input').element as HTMLInputElement).value).toBe('12:30');
    expect(find('.n-switch').classes()).toContain('n-switch--active');
    expect(find('.bm-choose').exists()).toBe(true);
  });
});

describe('from the header: date and meal editable', () => {
  const cell = (day: string) =>
    body()
      .findAll('.n-date-panel-date')
      .find((c) => !c.classes('n-date-panel-date--excluded') && c.text() === day)!;

  it('another meal and another day reload the tables and go into the request', async () => {
    await open({ dateEditable: true, mealEditable: true });
    expect(body().findAll('.bm-meal').map((m) => m.text())).toEqual(['午餐', '晚市']);
    await body().findAll('.bm-meal')[1]!.trigger('click');
    await flushPromises();

    await find('.bm-date-line').trigger('click');
    await flushPromises();
    await cell('10').trigger('click');
    await flushPromises();
    expect(find('.bm-date-line').text()).toMatch(/^2025年3月10日 周一 /);
    expect(find('.bm-date-line').attributes('aria-expanded')).toBe('false');
    expect(service.callsTo(TREE).map((c) => c.params)).toEqual([
      { restaurantId: 12, date: TODAY, mealPeriodId: 3 },
      { restaurantId: 12, date: TODAY, mealPeriodId: 4 },
      { restaurantId: 12, date: '2025-03-10', mealPeriodId: 4 },
    ]);

    await openPicker();
    await chip('A01').trigger('click');
    await fill({ guest: '王先生', phone: '13911110001' });
    await submitButton().trigger('click');
    expect(submitted()[0]).toMatchObject({ dateKey: '2025-03-10', meal: '晚市', mealPeriodId: 4 });
  });

  it('a past day cannot be picked; "此刻" picks today', async () => {
    await open({ dateEditable: true, mealEditable: true, dateKey: '2025-03-12' });
    await find('.bm-date-line').trigger('click');
    await flushPromises();
    expect(cell('7').classes()).toContain('n-date-panel-date--disabled');
    expect(cell('8').classes()).not.toContain('n-date-panel-date--disabled');
    await cell('7').trigger('click');
    await flushPromises();
    expect(find('.bm-date-line').text()).toMatch(/^2025年3月12日/);

    const now = body().findAll('.n-date-panel-actions button').find((b) => b.text() === '此刻')!;
    await now.trigger('click');
    await flushPromises();
    expect(find('.bm-date-line').text()).toMatch(/^2025年3月8日/);
  });

  it('the arrow keys move the day on the calendar and Enter picks it, never before today', async () => {
    await open({ dateEditable: true, dateKey: '2025-03-09' });
    await find('.bm-date-line').trigger('click');
    await flushPromises();
    const panel = find('.n-date-panel');
    expect(document.activeElement).toBe(panel.element);
    for (const key of ['ArrowLeft', 'ArrowUp', 'ArrowDown', 'ArrowRight']) await panel.trigger('keydown', { key });
    await panel.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(find('.bm-date-line').text()).toMatch(/^2025年3月16日/);
  });
});

describe('keyboard', () => {
  const guestField = () => find('input[placeholder="请输入客人称呼"]');

  it.each([
    ['in a field of a complete form', 1, () => guestField(), {}],
    ['while an input method composes', 0, () => guestField(), { isComposing: true }],
    ['in the remark', 0, () => find('textarea'), {}],
  ])('Enter %s: %i submit', async (_name, submits, target, init) => {
    await openReady();
    await target().trigger('keydown', { key: 'Enter', ...init });
    expect(submitted()).toHaveLength(submits);
  });

  it('Enter does not submit an incomplete form', async () => {
    await openReady();
    await fill({ phone: '139' });
    await guestField().trigger('keydown', { key: 'Enter' });
    expect(submitted()).toEqual([]);
  });

  it('Esc in the open table picker closes only the picker; Esc then closes the dialog', async () => {
    await open();
    await openPicker();
    const escape = new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true });
    find('.tp-tab').element.dispatchEvent(escape);
    await flushPromises();
    expect(find('.bm-table-line').attributes('aria-expanded')).toBe('false');
    expect(emitted('update:show')).toBeUndefined();
    expect(document.activeElement).toBe(find('.bm-table-line').element);

    document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true }));
    await nextTick();
    expect(emitted('update:show')).toEqual([[false]]);
  });

  it('closing gives the keyboard back to where it was before each opening', async () => {
    const cards = ['A01', 'A02'].map((code) => {
      const card = document.createElement('button');
      card.textContent = code;
      document.body.append(card);
      return card;
    });
    cards[0]!.focus();
    await open();
    for (const card of cards) {
      if (card !== cards[0]) {
        card.focus();
        await mounted.setProps({ show: true });
        await flushPromises();
      }
      expect(document.activeElement).toBe(find('.booking-modal').element);
      await mounted.setProps({ show: false });
      await flushPromises();
      expect(document.activeElement).toBe(card);
    }
  });

  it('the picker takes the keyboard when it opens', async () => {
    await open({ activeArea: '包间' });
    await openPicker();
    expect(document.activeElement).toBe(find('.tp-tab.is-active').element);
  });

  it('opening puts the keyboard on the dialog, not in a field; a click on the dimmed background does not close it', async () => {
    await open();
    await nextTick();
    expect(document.activeElement).toBe(find('.booking-modal').element);
    await mounted.clickBackground();
    expect(emitted('update:show')).toBeUndefined();
  });
});
