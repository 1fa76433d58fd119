import { flushPromises } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, type EffectScope, ref } from 'vue';
import { useUserStore } from '../../core/user-store';
import { installFakeDeskService, type FakeDeskService } from '../../testing/fake-desk-service';
import { createDeskController, type DeskController } from './desk-controller';
import { FOCUS_REFRESH_MS } from './silent-refresh';
import { LIVE_REFRESH_MS } from './live-refresh';

vi.mock('../../core/feedback', () => ({
  toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() },
  dialog: { warning: vi.fn(), success: vi.fn() },
}));

// The app's window layouts as the desk sees them.
const appSwitching = ref(false);
const switchLayout = vi.fn(async () => {});

const STORE = { id: 12, name: '滨江店', mealPeriods: [{ meal_period_id: 3, name: '午餐' }] };
const SNAPSHOT = 'GET /desktop/dining-tables/categories-with-tables';
const REFRESH = [SNAPSHOT, 'GET /desktop/dining-tables/statistics', 'GET /desktop/reservations/daily'];

let service: FakeDeskService;
let scope: EffectScope;
let desk: DeskController;
let booked = false;

/** What another terminal did shows in the snapshot: A01 booked or free. */
const snapshot = () => [
  { id: 1, name: '大厅', tables: [{ id: 101, name: 'A01', reservations: booked ? { id: 9, status: 1, customerName: '王先生' } : null }] },
];
const a01 = () => desk.board.allTables.value.find((t) => t.code === 'A01')?.statusText;
const refreshes = () => service.calls.map((c) => c.route);

async function wait(ms: number): Promise<void> {
  vi.advanceTimersByTime(ms);
  await flushPromises();
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'] });
  vi.setSystemTime(new Date(2025, 2, 8, 11, 0));
  booked = false;
  setActivePinia(createPinia());
  useUserStore().setLogin({ token: 'tk', user: { realName: '林晓' }, restaurants: [STORE], defaultRestaurantId: 12 });
  service = installFakeDeskService({
    'GET /desktop/dining-tables/categories': () => [{ id: 1, name: '大厅' }],
    [SNAPSHOT]: snapshot,
    'GET /desktop/dining-tables/statistics': () => null,
    'GET /desktop/reservations/daily': () => ({ list: [] }),
  });
  scope = effectScope();
  desk = scope.run(() => createDeskController({ appSwitching, switchLayout }))!;
  await flushPromises();
  desk.start();
  service.calls.length = 0;
});

afterEach(() => {
  desk.stop();
  scope.stop();
  service.restore();
  vi.useRealTimers();
  appSwitching.value = false;
});

describe('live view', () => {
  it('a table booked elsewhere shows within 30 s, silently, without a click', async () => {
    booked = true;
    await wait(LIVE_REFRESH_MS - 1);
    expect(a01()).toBe('可预订');
    expect(service.calls).toEqual([]);

    await wait(1);
    expect(refreshes()).toEqual(REFRESH);
    expect(a01()).toBe('已预订');
    expect(desk.board.loadingTables.value).toBe(false);

    await wait(LIVE_REFRESH_MS);
    expect(refreshes()).toEqual([...REFRESH, ...REFRESH]);
  });

  it.each([
    ['the booking dialog is open', () => (desk.showBooking.value = true), 0],
    ['the detail dialog is open', () => (desk.showDetail.value = true), 0],
    ['the day list is open', () => (desk.showList.value = true), 0],
    ['the window switches layout', () => (appSwitching.value = true), 0],
    ['the page is hidden', () => vi.spyOn(document, 'hidden', 'get').mockReturnValue(true), 0],
    ['only the profile dialog is open', () => desk.openProfile(), 3],
  ])('every 30 s while %s loads %i requests', async (_name, arrange, requests) => {
    arrange();
    await wait(LIVE_REFRESH_MS);
    expect(service.calls).toHaveLength(requests);
  });

  it('resumes once the dialog has closed', async () => {
    desk.showDetail.value = true;
    await wait(LIVE_REFRESH_MS);
    desk.showDetail.value = false;
    await wait(LIVE_REFRESH_MS);
    expect(refreshes()).toEqual(REFRESH);
  });

  it('a focus refresh counts as one: the next comes 30 s after it, and a focus right after a tick loads nothing', async () => {
    await wait(LIVE_REFRESH_MS - 10_000);
    window.dispatchEvent(new Event('focus'));
    await flushPromises();
    expect(refreshes()).toEqual(REFRESH);

    await wait(LIVE_REFRESH_MS - 1);
    expect(service.calls).toHaveLength(3);
    await wait(1);
    expect(service.calls).toHaveLength(6);

    await wait(FOCUS_REFRESH_MS - 1);
    window.dispatchEvent(new Event('focus'));
    await flushPromises();
    expect(service.calls).toHaveLength(6);
  });

  it('stops with the page', async () => {
    desk.stop();
    await wait(LIVE_REFRESH_MS * 2);
    expect(service.calls).toEqual([]);
  });
});
