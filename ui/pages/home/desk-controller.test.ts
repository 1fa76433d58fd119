import { flushPromises } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, type EffectScope, nextTick, ref } from 'vue';
import { dialog, toast, type DialogOptions } from '../../core/feedback';
import { useUserStore } from '../../core/user-store';
import { HOLD, installFakeDeskService, type DeskCall, type FakeDeskService } from '../../testing/fake-desk-service';
import { createDeskController, type DeskController } from './desk-controller';
import { MISSING_RESERVATION, MISSING_RESERVATION_CONTEXT, type StatusAction } from './reservation-actions';
import { FOCUS_REFRESH_MS } from './silent-refresh';
import type { ReservationRequest, TableView } from '../../desk/types';

vi.mock('../../core/feedback', () => ({
  toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() },
  dialog: { warning: vi.fn(), success: vi.fn() },
}));

// The app's window layouts as the desk sees them.
const appSwitching = ref(false);
const switchLayout = vi.fn(async () => {});

const TODAY = '2025-03-08';
const STORE = {
  id: 12,
  name: '滨江店',
  staffRoleName: '店长',
  mealPeriods: [
    { meal_period_id: 3, name: '午餐', is_default: true },
    { meal_period_id: 4, name: '晚餐' },
  ],
};
const HALL = { id: 1, name: '大厅' };
const ROOMS = { id: 2, name: '包间' };

const SNAPSHOT = 'GET /desktop/dining-tables/categories-with-tables';
const LIST = 'GET /desktop/dining-tables/list';
const STATS = 'GET /desktop/dining-tables/statistics';
const DAILY = 'GET /desktop/reservations/daily';
const CREATE = 'POST /desktop/reservations';

const reservation = (id: number, status: number) => ({ id, status, partySize: 2, customerName: '王先生' });
const snapshot = () => [
  {
    ...HALL,
    tables: [
      { id: 101, name: 'A01', reservations: null },
      { id: 102, name: 'A02', reservations: reservation(9002, 1) },
      { id: 103, name: 'A03', reservations: reservation(9003, 2) },
      { id: 104, name: 'A04', reservations: reservation(9004, 3) },
      { id: 105, name: 'A05', reservations: { status: 1 } },
    ],
  },
  { ...ROOMS, tables: [{ id: 201, name: 'V01', reservations: null }] },
];

let service: FakeDeskService;
let scope: EffectScope;
let desk: DeskController;

const table = (code: string): TableView => desk.board.allTables.value.find((t) => t.code === code)!;
const routesCalled = () => service.calls.map((c) => c.route);
const lastDialog = (kind: 'warning' | 'success'): DialogOptions => vi.mocked(dialog[kind]).mock.lastCall![0];

async function start(): Promise<void> {
  scope = effectScope();
  desk = scope.run(() => createDeskController({ appSwitching, switchLayout }))!;
  await flushPromises();
  service.calls.length = 0;
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 2, 8, 11, 0));
  vi.clearAllMocks();
  setActivePinia(createPinia());
  useUserStore().setLogin({ token: 'tk', user: { realName: '林晓' }, restaurants: [STORE], defaultRestaurantId: 12 });
  service = installFakeDeskService({
    'GET /desktop/dining-tables/categories': () => [HALL, ROOMS],
    [SNAPSHOT]: snapshot,
    [LIST]: (call: DeskCall) => snapshot().find((c) => c.id === call.params.categoryId)?.tables ?? [],
    [STATS]: () => ({ reservedCount: 3, checkedInCount: 1, idleTableCount: 3, totalTableCount: 6 }),
    [DAILY]: () => ({ list: [{ id: 9002, status: 1 }] }),
    [CREATE]: () => ({ ids: [1] }),
    'PUT /desktop/reservations/9002': () => null,
    'PUT /desktop/reservations/9002/cancel': () => null,
    'PUT /desktop/reservations/9002/check-in': () => null,
    'PUT /desktop/reservations/9003/complete': () => null,
    'POST /desktop/auth/logout': () => null,
  });
  await start();
});

afterEach(() => {
  desk?.stop();
  scope?.stop();
  service.restore();
  vi.useRealTimers();
  appSwitching.value = false;
});

describe('first load', () => {
  it('shows the default meal period\'s tables, the statistics and the day\'s rows', () => {
    expect(desk.activeMealId.value).toBe(3);
    expect(desk.board.sections.value.map((s) => s.tables.length)).toEqual([5, 1]);
    expect(desk.summary.STATS.value[0]!.value).toBe(3);
    expect(desk.summary.TIMELINE.value).toHaveLength(1);
  });

  it.each([
    [{ realName: '林晓', phone: '13800000001' }, STORE, { userName: '林晓', userAvatar: '林', userRole: '店长', storeName: '滨江店' }],
    [{ realName: '', phone: '13800000002' }, { ...STORE, staffRoleName: '' }, { userName: '13800000002', userAvatar: '1', userRole: '店员' }],
    [null, null, { userName: '用户', userAvatar: '用', storeName: '未选择门店', storeRole: '店员' }],
  ])('header texts for %j', (userInfo, store, expected) => {
    const user = useUserStore();
    user.userInfo = userInfo;
    user.restaurant = store;
    expect(desk.header.value).toMatchObject(expected);
  });
});

describe('selecting a table', () => {
  it.each([
    ['A01', 'booking', { initialTable: 'A01', area: '大厅', dateEditable: false, mealEditable: false, fromTable: true }],
    ['A02', 'detail', null],
    ['A03', 'detail', null],
    ['A04 (completed)', 'booking', { initialTable: 'A04', area: '大厅', dateEditable: false, mealEditable: false, fromTable: true }],
  ])('%s opens the %s', (name, opened, setup) => {
    const code = name.slice(0, 3);
    desk.selectTable(table(code));
    expect(desk.showBooking.value).toBe(opened === 'booking');
    expect(desk.showDetail.value).toBe(opened === 'detail');
    if (setup) expect({ ...desk.bookingDialog }).toEqual(setup);
    else expect(desk.selectedTable.value?.code).toBe(code);
  });

  it('a completed table\'s finished reservation opens in the detail dialog', () => {
    desk.openDetail(table('A04'));
    expect(desk.showDetail.value).toBe(true);
    expect(desk.selectedTable.value?.reservationId).toBe(9004);
  });

  it('the header\'s booking starts editable in the selected area', () => {
    desk.board.area.value = '包间';
    desk.openBookingFromHeader();
    expect({ ...desk.bookingDialog }).toEqual({ initialTable: '', area: '包间', dateEditable: true, mealEditable: true, fromTable: false });
    expect(desk.showBooking.value).toBe(true);
  });
});

describe('creating a reservation', () => {
  const request = (change: Partial<ReservationRequest> = {}): ReservationRequest => ({
    tables: [{ id: 101, code: 'A01', categoryName: '大厅' }],
    tableCodes: ['A01'],
    dateKey: TODAY,
    meal: '午餐',
    mealPeriodId: 3,
    guest: '王先生',
    phone: '13911110001',
    people: 2,
    time: '12:00',
    remark: '',
    sms: true,
    ...change,
  });

  it.each([
    ['no table ids', { tables: [{ id: null, code: 'A01', categoryName: '大厅' }] }],
    ['no meal period', { mealPeriodId: null }],
  ])('warns about %s and sends nothing', async (_name, change) => {
    await desk.submitReservation(request(change));
    expect(toast.warning).toHaveBeenCalledWith(MISSING_RESERVATION_CONTEXT);
    expect(service.calls).toEqual([]);
  });

  it('from a free table: sends the body, closes, reloads everything, then the one-button dialog', async () => {
    desk.selectTable(table('A01'));
    await desk.submitReservation(request({ tables: [{ id: 101, code: 'A01', categoryName: '大厅' }, { id: 201, code: 'V01', categoryName: '包间' }], tableCodes: ['A01', 'V01'] }));
    expect(service.callsTo(CREATE)[0]!.body).toMatchObject({ restaurantId: 12, tableId: [101, 201], mealPeriodId: 3, reservationDate: TODAY });
    expect(routesCalled()).toEqual([CREATE, SNAPSHOT, STATS, DAILY]);
    expect(desk.showBooking.value).toBe(false);
    expect(desk.creating.value).toBe(false);
    const done = lastDialog('success');
    expect(done).toMatchObject({ title: '预订成功', content: `${TODAY} 午餐 · A01、V01 · 王先生 · 12:00`, confirmText: '知道了' });
    expect(done.dismissText).toBeUndefined();
  });

  it('a second submit while the first runs is ignored', async () => {
    service.routes[CREATE] = () => HOLD;
    void desk.submitReservation(request());
    await desk.submitReservation(request());
    await flushPromises();
    expect(service.callsTo(CREATE)).toHaveLength(1);
  });

  it.each([
    ['a failed create', 500, 0, []],
    ['a create refused because a table was taken (409) also reloads the picker and the tables', 409, 1, [SNAPSHOT]],
  ])('%s keeps the dialog open and clears the busy flag', async (_name, status, tablesTaken, reloads) => {
    service.routes[CREATE] = (call) => call.fail(status);
    desk.openBookingFromHeader();
    await desk.submitReservation(request());
    await flushPromises();
    expect(desk.showBooking.value).toBe(true);
    expect(desk.creating.value).toBe(false);
    expect(dialog.success).not.toHaveBeenCalled();
    expect(desk.tablesTaken.value).toBe(tablesTaken);
    expect(routesCalled().slice(1)).toEqual(reloads);
  });

  it.each([
    ['already in view: "去查看" changes nothing', request(), { date: TODAY, meal: 3, area: '大厅' }],
    ['first table without area counts as in view', request({ tables: [{ id: 101, code: 'A01', categoryName: '' }] }), { date: TODAY, meal: 3, area: '大厅' }],
    ['another context: "去查看" goes there', request({ dateKey: '2025-04-02', mealPeriodId: 4, tables: [{ id: 201, code: 'V01', categoryName: '包间' }] }), { date: '2025-04-02', meal: 4, area: '包间' }],
  ])('from the header, %s', async (_name, booking, expected) => {
    desk.board.area.value = '大厅';
    desk.openBookingFromHeader();
    await desk.submitReservation(booking);
    const offer = lastDialog('success');
    expect(offer).toMatchObject({ title: '预订成功', confirmText: '去查看', dismissText: '知道了' });
    expect(offer.content).toMatch(/，是否前往查看该餐位？$/);
    offer.onConfirm!();
    await nextTick();
    expect({ date: desk.activeDate.value, meal: desk.activeMealId.value, area: desk.board.area.value }).toEqual(expected);
    expect(desk.viewMonth.value).toBe(Number(expected.date.slice(5, 7)));
  });
});

describe('editing a reservation', () => {
  const edit = { id: 102, guest: ' 李女士 ', people: 0, time: '', phone: '', remark: '', sms: true };

  it('sends the update, reloads the table\'s area, then closes', async () => {
    desk.selectTable(table('A02'));
    await desk.saveEdit(edit);
    expect(service.callsTo('PUT /desktop/reservations/9002')[0]!.body).toEqual({ sendSms: true, notes: '', customerName: '李女士' });
    expect(toast.success).toHaveBeenCalledWith('A02 预订信息已更新');
    expect(routesCalled()).toEqual(['PUT /desktop/reservations/9002', LIST, STATS, DAILY]);
    expect(service.callsTo(LIST)[0]!.params.categoryId).toBe(1);
    expect(desk.showDetail.value).toBe(false);
  });

  it('a table without a reservation id warns and sends nothing', async () => {
    desk.selectTable(table('A05'));
    await desk.saveEdit({ ...edit, id: 105 });
    expect(toast.warning).toHaveBeenCalledWith(MISSING_RESERVATION);
    expect(service.calls).toEqual([]);
    expect(desk.showDetail.value).toBe(true);
  });
});

describe('status actions', () => {
  it.each<[StatusAction, string, object, string]>([
    [
      'cancel',
      'A02',
      { title: '取消预订', content: '确定取消 A02 的预订吗？取消后该餐位恢复为可预订。', confirmText: '确定取消', dismissText: '再想想', danger: true },
      'A02 已取消预订',
    ],
    [
      'arrive',
      'A02',
      { title: '确认到店', content: '确定 A02 的客人已到店吗？确认后餐位状态将变为「已到店」。', confirmText: '确定到店', dismissText: '再想想', danger: undefined },
      'A02 已标记为到店',
    ],
    [
      'finish',
      'A03',
      { title: '确认就餐完毕', content: '确定 A03 的客人已就餐完毕吗？确认后餐位将释放为可预订。', confirmText: '确定完成', dismissText: '再想想', danger: undefined },
      'A03 就餐完毕，餐位已释放',
    ],
  ])('%s asks first, then calls, closes, toasts and reloads the area', async (action, code, confirmation, done) => {
    desk.selectTable(table(code));
    desk.confirmStatusAction(action, table(code).id);
    expect(service.calls).toEqual([]);
    const options = lastDialog('warning');
    expect(options).toMatchObject(confirmation);

    await options.onConfirm!();
    expect(routesCalled()[0]).toMatch(/^PUT \/desktop\/reservations\/900\d\/(cancel|check-in|complete)$/);
    expect(routesCalled().slice(1)).toEqual([LIST, STATS, DAILY]);
    expect(toast.success).toHaveBeenCalledWith(done);
    expect(desk.showDetail.value).toBe(false);
  });

  it('confirming twice quickly sends one call', async () => {
    service.routes['PUT /desktop/reservations/9002/cancel'] = () => HOLD;
    desk.confirmStatusAction('cancel', 102);
    const confirm = lastDialog('warning').onConfirm!;
    void confirm();
    await confirm();
    await flushPromises();
    expect(service.callsTo('PUT /desktop/reservations/9002/cancel')).toHaveLength(1);
  });

  it('a table without a reservation id warns on confirm and sends nothing', async () => {
    desk.confirmStatusAction('arrive', 105);
    await lastDialog('warning').onConfirm!();
    expect(toast.warning).toHaveBeenCalledWith(MISSING_RESERVATION);
    expect(service.calls).toEqual([]);
  });

  it.each([
    ['a failed call keeps the detail dialog open', 500, true, []],
    ['a refusal because the reservation changed (409) closes it and reloads the table\'s area', 409, false, [LIST, STATS, DAILY]],
  ])('%s', async (_name, status, open, reloads) => {
    service.routes['PUT /desktop/reservations/9002/check-in'] = (call) => call.fail(status);
    desk.selectTable(table('A02'));
    desk.showDetail.value = true;
    desk.confirmStatusAction('arrive', 102);
    await lastDialog('warning').onConfirm!();
    await flushPromises();
    expect(desk.showDetail.value).toBe(open);
    expect(desk.saving.value).toBe(false);
    expect(toast.success).not.toHaveBeenCalled();
    expect(routesCalled().slice(1)).toEqual(reloads);
  });

  it('an unknown table without a selected one asks nothing', () => {
    desk.confirmStatusAction('cancel', 999);
    expect(dialog.warning).not.toHaveBeenCalled();
  });
});

describe('day list', () => {
  it('opens on the timeline\'s rows without a request', () => {
    desk.openDayList();
    expect(desk.showList.value).toBe(true);
    expect(desk.listRows.value.map((r) => r.id)).toEqual([9002]);
    expect(service.calls).toEqual([]);
  });

  it('searches another date; opening again drops the running search\'s late answer', async () => {
    service.routes[DAILY] = () => HOLD;
    void desk.searchDayList('2025-03-09');
    await flushPromises();
    expect(desk.listLoading.value).toBe(true);
    const search = service.callsTo(DAILY)[0]!;
    expect(search.params).toEqual({ restaurantId: 12, date: '2025-03-09' });

    desk.openDayList();
    search.respond({ list: [{ id: 1, status: 1 }, { id: 2, status: 1 }] });
    await flushPromises();
    expect(desk.listRows.value.map((r) => r.id)).toEqual([9002]);
    expect(desk.listLoading.value).toBe(false);
  });

  it('a failed search shows an empty list', async () => {
    service.routes[DAILY] = (call) => call.fail(500);
    await desk.searchDayList('2025-03-09');
    expect(desk.listRows.value).toEqual([]);
    expect(toast.error).not.toHaveBeenCalled();
  });
});

describe('sign-out', () => {
  it('asks, then signs out without waiting for the service and returns to sign-in', async () => {
    service.routes['POST /desktop/auth/logout'] = () => HOLD;
    desk.confirmSignOut();
    const options = lastDialog('warning');
    expect(options).toMatchObject({ title: '退出登录', content: '确定要退出当前账号吗？', confirmText: '确定退出', dismissText: '取消' });

    expect(options.onConfirm!()).toBeUndefined(); // the dialog closes at once
    await flushPromises();
    expect(useUserStore().token).toBe('');
    const signOutCall = service.callsTo('POST /desktop/auth/logout')[0]!;
    expect(signOutCall.settled).toBe(false);
    expect(switchLayout).toHaveBeenCalledWith('login', '/login');
    expect(toast.success).toHaveBeenCalledWith('已退出登录');
  });
});

describe('focus refresh', () => {
  const focus = () => {
    window.dispatchEvent(new Event('focus'));
    return flushPromises();
  };

  beforeEach(() => desk.start());

  it('reloads tables, statistics and rows silently, at most once per 10 s', async () => {
    await focus();
    expect(routesCalled()).toEqual([SNAPSHOT, STATS, DAILY]);
    expect(desk.board.loadingTables.value).toBe(false);

    vi.setSystemTime(Date.now() + FOCUS_REFRESH_MS - 1);
    await focus();
    expect(service.calls).toHaveLength(3);
    vi.setSystemTime(Date.now() + 2);
    await focus();
    expect(service.calls).toHaveLength(6);
  });

  it.each([
    ['the booking dialog is open', () => (desk.showBooking.value = true), 0],
    ['the detail dialog is open', () => (desk.showDetail.value = true), 0],
    ['the day list is open', () => (desk.showList.value = true), 0],
    ['the window switches layout', () => (appSwitching.value = true), 0],
    ['the page is hidden', () => vi.spyOn(document, 'hidden', 'get').mockReturnValue(true), 0],
    ['only the profile dialog is open', () => desk.openProfile(), 3],
  ])('when %s', async (_name, arrange, requests) => {
    arrange();
    await focus();
    expect(service.calls).toHaveLength(requests);
  });

  it('stops listening when the page goes away', async () => {
    desk.stop();
    await focus();
    expect(service.calls).toEqual([]);
  });
});
