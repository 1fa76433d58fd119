// The desk page's state and every action taken on it: it creates the desk's
// state holders, answers the components' events and runs the reservation
// calls, their confirmations and toasts.
import { computed, reactive, ref, shallowRef, type Ref } from 'vue';
import { logout as signOutCall } from '../../core/auth-api';
import { dialog, toast } from '../../core/feedback';
import { hasId } from '../../core/ids';
import type { WindowLayouts } from '../../core/layout-switch';
import { LOGIN_PATH } from '../../core/route-paths';
import { useUserStore } from '../../core/user-store';
import { useCurrentRestaurantId } from './current-restaurant';
import { createDaySummary } from './day-summary';
import {
  cancelReservation,
  checkInReservation,
  completeReservation,
  createReservation,
  getDayReservationList,
  updateReservation,
} from '../../desk/desk-api';
import { createLatestRunner } from '../../desk/latest-runner';
import { createTodayClock } from '../../desk/today-clock';
import { createDeskCalendar } from './desk-calendar';
import { createLiveRefresh } from './live-refresh';
import { createMealPeriodSelection } from './meal-period-selection';
import { createRealNameSave } from './real-name-save';
import { createBody, updateBody } from '../../desk/reservation-bodies';
import { createRestaurantSwitch } from './restaurant-switch';
import { createTableBoard } from './table-board';
import { createUpdatePrompt } from './update-prompt';
import type { ReservationRequest, DateKey, Id, Reservation, ReservationEdit, TableView } from '../../desk/types';

export const FOCUS_REFRESH_MS = 10_000;
export const MISSING_RESERVATION_CONTEXT = '缺少门店、餐段或餐位信息，请刷新后重试';
export const MISSING_RESERVATION = '未找到该餐位的预订记录，请刷新后重试';

export type StatusAction = 'cancel' | 'arrive' | 'finish';

const STATUS_ACTIONS: Record<
  StatusAction,
  {
    title: string;
    content: (code: string) => string;
    confirm: string;
    /** The action destroys something: its confirmation is drawn in the danger style. */
    danger?: boolean;
    call: (id: Id) => Promise<unknown>;
    done: (code: string) => string;
  }
> = {
  cancel: {
    title: '取消预订',
    danger: true,
    content: (code) => `确定取消 ${code} 的预订吗？取消后该餐位恢复为可预订。`,
    confirm: '确定取消',
    call: cancelReservation,
    done: (code) => `${code} 已取消预订`,
  },
  arrive: {
    title: '确认到店',
    content: (code) => `确定 ${code} 的客人已到店吗？确认后餐位状态将变为「已到店」。`,
    confirm: '确定到店',
    call: checkInReservation,
    done: (code) => `${code} 已标记为到店`,
  },
  finish: {
    title: '确认就餐完毕',
    content: (code) => `确定 ${code} 的客人已就餐完毕吗？确认后餐位将释放为可预订。`,
    confirm: '确定完成',
    call: completeReservation,
    done: (code) => `${code} 就餐完毕，餐位已释放`,
  },
};

/** How the booking dialog was opened. */
export interface BookingDialogSetup {
  initialTable: string;
  area: string;
  dateEditable: boolean;
  mealEditable: boolean;
  fromTable: boolean;
}

/** False when the call failed; the client has already shown why. */
async function succeeded(call: Promise<unknown>): Promise<boolean> {
  try {
    await call;
    return true;
  } catch {
    return false;
  }
}

/** What the desk needs of the app's window layouts: the switch to sign-in, and its mask. */
export type DeskLayouts = Pick<WindowLayouts, 'appSwitching' | 'switchLayout'>;

export function createDeskController({ appSwitching, switchLayout }: DeskLayouts) {
  const user = useUserStore();
  const currentRestaurantId = useCurrentRestaurantId();
  const clock = createTodayClock();
  const calendar = createDeskCalendar(clock.todayKey);
  const { activeDate } = calendar;
  const meals = createMealPeriodSelection();
  const summary = createDaySummary({ activeDate });
  const board = createTableBoard({
    activeDate,
    activeMealId: meals.activeMealId,
    onRefreshSide: () => {
      void summary.loadStats({ force: true });
      void summary.loadDailyReservations({ force: true });
    },
  });
  const updates = createUpdatePrompt();

  const showBooking = ref(false);
  const showDetail = ref(false);
  const showProfile = ref(false);
  const showList = ref(false);
  const selectedTable = shallowRef<TableView | null>(null);
  const bookingDialog = reactive<BookingDialogSetup>({
    initialTable: '',
    area: '',
    dateEditable: false,
    mealEditable: false,
    fromTable: false,
  });
  const creating = ref(false);
  const saving = ref(false);
  const listRows: Ref<Reservation[]> = shallowRef([]);
  const listLoading = ref(false);
  const listSearch = createLatestRunner({ abortPrevious: false });
  let lastFocusRefresh = 0;

  const userName = computed(() => user.userInfo?.realName || user.userInfo?.phone || '用户');
  const header = computed(() => {
    const role = user.restaurant?.staffRoleName || '店员';
    return {
      userName: userName.value,
      userAvatar: userName.value.charAt(0),
      userRole: role,
      storeName: user.restaurant?.name || '未选择门店',
      storeRole: role,
      stores: user.restaurants,
      storeId: currentRestaurantId.value,
    };
  });

  /** What the profile dialog shows. */
  const profile = computed(() => ({ user: user.userInfo, restaurant: user.restaurant }));
  const saveRealName = createRealNameSave();

  function findTable(id: Id): TableView | null {
    return board.allTables.value.find((t) => t.id === id) ?? selectedTable.value;
  }

  function openBooking(setup: BookingDialogSetup): void {
    Object.assign(bookingDialog, setup);
    showBooking.value = true;
  }

  /** A free table opens the booking dialog for it; any other opens its detail. */
  function selectTable(table: TableView): void {
    if (table.status === 'free') {
      openBooking({ initialTable: table.code, area: table.area, dateEditable: false, mealEditable: false, fromTable: true });
      return;
    }
    selectedTable.value = table;
    showDetail.value = true;
  }

  function openBookingFromHeader(): void {
    openBooking({ initialTable: '', area: board.area.value, dateEditable: true, mealEditable: true, fromTable: false });
  }

  function isInView(request: ReservationRequest): boolean {
    const category = request.tables[0]?.categoryName ?? '';
    return (
      request.dateKey === activeDate.value &&
      request.mealPeriodId === meals.activeMealId.value &&
      (category === '' || category === board.area.value)
    );
  }

  function goToReservation(request: ReservationRequest): void {
    if (isInView(request)) return;
    const category = request.tables[0]?.categoryName ?? '';
    if (category) board.area.value = category;
    activeDate.value = request.dateKey;
    meals.activeMealId.value = request.mealPeriodId;
  }

  async function submitReservation(request: ReservationRequest): Promise<void> {
    if (creating.value) return;
    const restaurantId = currentRestaurantId.value;
    const mealPeriodId = request.mealPeriodId;
    const tableIds = request.tables.map((t) => t.id).filter(hasId);
    if (restaurantId === null || !hasId(mealPeriodId) || tableIds.length === 0) {
      toast.warning(MISSING_RESERVATION_CONTEXT);
      return;
    }
    creating.value = true;
    try {
      if (!(await succeeded(createReservation(createBody(restaurantId, mealPeriodId, tableIds, request))))) return;
      showBooking.value = false;
      await board.refreshTables();
      const summaryText = `${request.dateKey} ${request.meal} · ${request.tableCodes.join('、')} · ${request.guest} · ${request.time}`;
      if (bookingDialog.fromTable) {
        dialog.success({ title: '预订成功', content: summaryText, confirmText: '知道了' });
      } else {
        dialog.success({
          title: '预订成功',
          content: `${summaryText}，是否前往查看该餐位？`,
          confirmText: '去查看',
          dismissText: '知道了',
          onConfirm: () => goToReservation(request),
        });
      }
    } finally {
      creating.value = false;
    }
  }

  async function saveEdit(edit: ReservationEdit): Promise<void> {
    const table = findTable(edit.id);
    if (!table) return;
    if (!hasId(table.reservationId)) {
      toast.warning(MISSING_RESERVATION);
      return;
    }
    if (saving.value) return;
    saving.value = true;
    try {
      if (!(await succeeded(updateReservation(table.reservationId, updateBody(edit))))) return;
      toast.success(`${table.code} 预订信息已更新`);
      await board.refreshTables(table.categoryId);
      showDetail.value = false;
    } finally {
      saving.value = false;
    }
  }

  async function runStatusAction(action: StatusAction, table: TableView): Promise<void> {
    if (!hasId(table.reservationId)) {
      toast.warning(MISSING_RESERVATION);
      return;
    }
    if (saving.value) return;
    saving.value = true;
    try {
      const entry = STATUS_ACTIONS[action];
      if (!(await succeeded(entry.call(table.reservationId)))) return;
      showDetail.value = false;
      toast.success(entry.done(table.code));
      await board.refreshTables(table.categoryId);
    } finally {
      saving.value = false;
    }
  }

  /** The detail dialog's cancel, arrive and finish: confirm, then act. */
  function confirmStatusAction(action: StatusAction, tableId: Id): void {
    const table = findTable(tableId);
    if (!table) return;
    const entry = STATUS_ACTIONS[action];
    dialog.warning({
      title: entry.title,
      content: entry.content(table.code),
      confirmText: entry.confirm,
      dismissText: '再想想',
      danger: entry.danger,
      onConfirm: () => runStatusAction(action, table),
    });
  }

  /** Shows the rows the timeline already has; a search still running is ignored. */
  function openDayList(): void {
    listSearch.abort();
    listLoading.value = false;
    listRows.value = [...summary.dailyReservations.value];
    showList.value = true;
  }

  async function searchDayList(date: DateKey): Promise<void> {
    const restaurantId = currentRestaurantId.value;
    if (restaurantId === null) {
      listSearch.abort();
      listRows.value = [];
      listLoading.value = false;
      return;
    }
    listLoading.value = true;
    let rows: Reservation[] = [];
    try {
      const result = await listSearch.run(() => getDayReservationList({ restaurantId, date }));
      if (result.stale) return;
      rows = result.data;
    } catch {
      // silent: an empty list
    }
    listRows.value = rows;
    listLoading.value = false;
  }

  function openProfile(): void {
    showProfile.value = true;
  }

  // A new restaurant starts without a category filter; the filter bar then selects its first category.
  const { switchRestaurant } = createRestaurantSwitch(() => {
    board.area.value = '';
  });

  /** The header's "检查更新". */
  function checkForUpdate(): void {
    void updates.checkForUpdate();
  }

  /** Never waits for the service: a slow or failed sign-out call keeps nobody in. */
  async function signOut(): Promise<void> {
    const token = user.token;
    if (token) void signOutCall(token).catch(() => {});
    user.logout();
    await switchLayout('login', LOGIN_PATH);
    toast.success('已退出登录');
  }

  function confirmSignOut(): void {
    dialog.warning({
      title: '退出登录',
      content: '确定要退出当前账号吗？',
      confirmText: '确定退出',
      dismissText: '取消',
      onConfirm: () => {
        void signOut();
      },
    });
  }

  /** Never while the page is hidden, the window switches layout or the user works in a dialog. */
  function maySilentlyRefresh(): boolean {
    if (document.hidden || appSwitching.value) return false;
    return !showBooking.value && !showDetail.value && !showList.value;
  }

  // The focus refresh and the live view share this path and its time stamp.
  function refreshSilently(): void {
    lastFocusRefresh = Date.now();
    live.restart();
    void board.ensureTables({ forceSnapshot: true, silent: true });
    void summary.loadStats({ force: true });
    void summary.loadDailyReservations({ force: true });
  }

  const live = createLiveRefresh(() => {
    if (maySilentlyRefresh()) refreshSilently();
  });

  /** Silent, at most once per FOCUS_REFRESH_MS, never under an open working dialog. */
  function onWindowFocus(): void {
    if (!maySilentlyRefresh()) return;
    if (Date.now() - lastFocusRefresh < FOCUS_REFRESH_MS) return;
    refreshSilently();
  }

  /** Work tied to the mounted page. */
  function start(): void {
    clock.start();
    window.addEventListener('focus', onWindowFocus);
    live.start();
    updates.schedule();
  }

  function stop(): void {
    clock.stop();
    window.removeEventListener('focus', onWindowFocus);
    live.stop();
    summary.abort();
    updates.cancel();
  }

  return {
    ...calendar,
    todayKey: clock.todayKey,
    ...meals,
    board,
    summary,
    currentRestaurantId,
    header,
    profile,
    saveRealName,
    showBooking,
    showDetail,
    showProfile,
    showList,
    selectedTable,
    bookingDialog,
    creating,
    saving,
    listRows,
    listLoading,
    selectTable,
    openBookingFromHeader,
    submitReservation,
    saveEdit,
    confirmStatusAction,
    openDayList,
    searchDayList,
    openProfile,
    switchRestaurant,
    checkForUpdate,
    confirmSignOut,
    onWindowFocus,
    start,
    stop,
  };
}

export type DeskController = ReturnType<typeof createDeskController>;
