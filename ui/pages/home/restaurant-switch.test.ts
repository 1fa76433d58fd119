import { flushPromises } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, type EffectScope, ref } from 'vue';
import { dialog, toast, type DialogOptions } from '../../core/feedback';
import type { Restaurant } from '../../core/types';
import { useUserStore } from '../../core/user-store';
import { HOLD, installFakeDeskService, type DeskCall, type FakeDeskService } from '../../testing/fake-desk-service';
import { createDeskController, type DeskController } from './desk-controller';

vi.mock('../../core/feedback', () => ({
  toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() },
  dialog: { warning: vi.fn(), success: vi.fn() },
}));

// The app's window layouts as the desk sees them.
const appSwitching = ref(false);
const switchLayout = vi.fn(async () => {});

const LUNCH = { meal_period_id: 3, name: '午餐', is_default: true };
const RIVERSIDE: Restaurant = { id: 3, name: '滨江店', staffRoleName: '店长', mealPeriods: [LUNCH] };
const LAKESIDE: Restaurant = { id: '7', name: '湖畔店', staffRoleName: '前台', mealPeriods: [{ meal_period_id: 8, name: '全天' }] };
const SWITCH = 'PUT /desktop/restaurants/7/default';
const AREAS: Record<string, Array<{ id: number; name: string }>> = {
  3: [{ id: 1, name: '大厅' }, { id: 2, name: '包间' }],
  7: [{ id: 5, name: '包间' }, { id: 6, name: '雅间' }],
};

let service: FakeDeskService;
let scope: EffectScope;
let desk: DeskController;

const lastConfirmation = (): DialogOptions => vi.mocked(dialog.warning).mock.lastCall![0];
const storeOf = (call: DeskCall) => String(call.params.restaurantId);

beforeEach(async () => {
  vi.clearAllMocks();
  setActivePinia(createPinia());
  useUserStore().setLogin({ token: 'tk', user: { realName: '林晓' }, restaurants: [RIVERSIDE, LAKESIDE], defaultRestaurantId: 3 });
  service = installFakeDeskService({
    'GET /desktop/dining-tables/categories': (call) => AREAS[storeOf(call)] ?? [],
    'GET /desktop/dining-tables/categories-with-tables': () => [],
    'GET /desktop/dining-tables/statistics': () => null,
    'GET /desktop/reservations/daily': () => ({ list: [] }),
    [SWITCH]: () => ({ list: [{ ...RIVERSIDE }, { ...LAKESIDE, name: '湖畔店（新）' }], defaultRestaurantId: 7 }),
  });
  scope = effectScope();
  desk = scope.run(() => createDeskController({ appSwitching, switchLayout }))!;
  await flushPromises();
  desk.board.area.value = '包间';
  service.calls.length = 0;
});

afterEach(() => {
  scope.stop();
  service.restore();
});

describe('store switch', () => {
  it.each([
    ['the current restaurant', 3],
    ['the current restaurant as text', '3'],
    ['0', 0],
    ['not a number', 'abc'],
    ['a store the account does not have', 9],
  ])('%s asks nothing', (_name, id) => {
    desk.switchRestaurant(id);
    expect(dialog.warning).not.toHaveBeenCalled();
  });

  it('asks first, then switches, empties the area filter and reloads the new store\'s desk', async () => {
    desk.switchRestaurant(7);
    expect(lastConfirmation()).toMatchObject({ title: '切换门店', content: '确定切换到「湖畔店」门店吗？', confirmText: '切换', dismissText: '取消' });
    expect(service.calls).toEqual([]);

    await lastConfirmation().onConfirm!();
    const user = useUserStore();
    expect(user.restaurant).toMatchObject({ id: '7', name: '湖畔店（新）' });
    expect(user.restaurants).toHaveLength(2);
    expect(desk.board.area.value).toBe('');
    expect(toast.success).toHaveBeenCalledWith('已切换到「湖畔店」');

    await flushPromises();
    expect(desk.activeMealId.value).toBe(8);
    expect(desk.board.areaOptions.value).toEqual(['包间', '雅间']);
    const reloads = service.calls.slice(1).map((c) => `${c.route.split('/').pop()} ${storeOf(c)}`);
    expect(reloads.sort()).toEqual(['categories 7', 'categories-with-tables 7', 'daily 7', 'statistics 7']);
  });

  it.each([
    ['no list: the current list stays, the answer\'s default store becomes current', { defaultRestaurantId: 7 }, '湖畔店'],
    ['an empty list and no default: the chosen store becomes current', { list: [] }, '湖畔店'],
    ['a list whose default is another store', { list: [RIVERSIDE, LAKESIDE], defaultRestaurantId: 3 }, '滨江店'],
  ])('answer with %s', async (_name, answer, current) => {
    service.routes[SWITCH] = () => answer;
    desk.switchRestaurant(7);
    await lastConfirmation().onConfirm!();
    const user = useUserStore();
    expect(user.restaurants.map((r) => r.name)).toEqual(['滨江店', '湖畔店']);
    expect(user.restaurant?.name).toBe(current);
  });

  it('a failed switch leaves the store and the area filter as they were', async () => {
    service.routes[SWITCH] = (call) => call.fail(500);
    desk.switchRestaurant(7);
    await lastConfirmation().onConfirm!();
    expect(useUserStore().restaurant?.id).toBe(3);
    expect(desk.board.area.value).toBe('包间');
    expect(toast.success).not.toHaveBeenCalled();
  });

  it('a second confirm while the switch runs keeps its confirmation open and sends nothing', async () => {
    service.routes[SWITCH] = () => HOLD;
    desk.switchRestaurant(7);
    const first = lastConfirmation().onConfirm!() as Promise<unknown>;
    await flushPromises();
    desk.switchRestaurant(7);
    expect(lastConfirmation().onConfirm!()).toBe(false);
    expect(service.callsTo(SWITCH)).toHaveLength(1);

    service.callsTo(SWITCH)[0]!.respond({ list: [RIVERSIDE, LAKESIDE], defaultRestaurantId: 7 });
    await first;
    desk.switchRestaurant(3);
    expect(lastConfirmation().onConfirm!()).not.toBe(false); // free again once it has ended
  });
});
