// The desk page's state and every action taken on it: it creates the desk's
// state holders and hands the page what each component shows and does.
import { computed } from 'vue';
import type { WindowLayouts } from '../../core/layout-switch';
import { getTableTree } from '../../desk/desk-api';
import { createTodayClock } from '../../desk/today-clock';
import { useCurrentRestaurantId } from './current-restaurant';
import { createConnectionRetry } from './connection-retry';
import { createDayList } from './day-list';
import { createDaySummary } from './day-summary';
import { createDeskCalendar } from './desk-calendar';
import { createDeskDialogs } from './desk-dialogs';
import { createDeskHeader } from './desk-header';
import { createDeskKeys } from './desk-keys';
import { createElsewhereChanges } from './elsewhere-changes';
import { createLateSettings } from './late-settings';
import { createLateWatch } from './late-watch';
import { createMealPeriodSelection } from './meal-period-selection';
import { createRealNameSave } from './real-name-save';
import { createReservationActions } from './reservation-actions';
import { createRestaurantSwitch } from './restaurant-switch';
import { createSignOut } from './sign-out';
import { createSilentRefresh } from './silent-refresh';
import { createTableBoard } from './table-board';
import { createTableOpener } from './table-opener';
import { createUpdatePrompt } from './update-prompt';

/** What the desk needs of the app's window layouts: the switch to sign-in, and its mask. */
export type DeskLayouts = Pick<WindowLayouts, 'appSwitching' | 'switchLayout'>;

export function createDeskController({ appSwitching, switchLayout }: DeskLayouts) {
  const restaurantId = useCurrentRestaurantId();
  const clock = createTodayClock();
  const calendar = createDeskCalendar(clock.todayKey);
  const meals = createMealPeriodSelection();
  const activeMealLabel = computed(() => meals.mealOptions.value.find((o) => o.id === meals.activeMealId.value)?.label ?? '');
  const dialogs = createDeskDialogs();
  // Created before the board it reads, which is read only once loads answer.
  const allTables = computed(() => board.allTables.value);
  const openTable = createTableOpener({
    allTables,
    activeMealId: meals.activeMealId,
    mealOptions: meals.mealOptions,
    openDetail: dialogs.openDetail,
  });
  const elsewhere = createElsewhereChanges({
    writing: () => actions.creating.value || actions.saving.value,
    allTables,
    activeMealLabel,
    openTable,
  });
  const summary = createDaySummary({
    activeDate: calendar.activeDate,
    onReservationsAnswer: elsewhere.onReservationsAnswer,
  });
  const reloadSummary = () => {
    void summary.loadStats({ force: true });
    void summary.loadDailyReservations({ force: true });
  };
  const board = createTableBoard({
    activeDate: calendar.activeDate,
    activeMealId: meals.activeMealId,
    onRefreshSide: reloadSummary,
  });
  const actions = createReservationActions({
    restaurantId,
    activeDate: calendar.activeDate,
    activeMealId: meals.activeMealId,
    board,
    dialogs,
    onCreated: (request) =>
      elsewhere.markOwnBooking({ date: request.dateKey, tableCodes: request.tableCodes, phone: request.phone, time: request.time }),
    onCancelled: elsewhere.markOwnCancel,
  });
  const lateSettings = createLateSettings();
  const late = createLateWatch({
    minute: clock.minute,
    restaurantId,
    activeDate: calendar.activeDate,
    allTables: board.allTables,
    dailyReservations: summary.dailyReservations,
    dailyLoading: summary.dailyLoading,
    settings: lateSettings.settings,
    openTable,
  });
  const deskHeader = createDeskHeader(restaurantId);
  const dayList = createDayList({
    restaurantId,
    dailyReservations: summary.dailyReservations,
    activeDate: calendar.activeDate,
    storeName: computed(() => deskHeader.header.value.storeName),
    show: dialogs.showList,
  });
  const updates = createUpdatePrompt();
  const refreshDesk = () => {
    void board.ensureTables({ forceSnapshot: true, silent: true });
    reloadSummary();
  };
  const refresh = createSilentRefresh({ appSwitching, working: dialogs.working, refresh: refreshDesk });
  const connection = createConnectionRetry(refreshDesk);
  const keys = createDeskKeys({
    todayKey: clock.todayKey,
    activeDate: calendar.activeDate,
    activeMealId: meals.activeMealId,
    mealOptions: meals.mealOptions,
    goToday: calendar.goToday,
    newReservation: () => dialogs.openBookingFromHeader(board.area.value),
    search: () => dayList.open(),
    refresh: refresh.refreshNow,
    help: () => {
      dialogs.showShortcuts.value = true;
    },
    dialogOpen: dialogs.anyOpen,
  });
  // A new restaurant starts without a category filter; the filter bar then selects its first category.
  const { switchRestaurant } = createRestaurantSwitch(() => {
    board.area.value = '';
  });

  /** Work tied to the mounted page. */
  function start(): void {
    clock.start();
    refresh.start();
    connection.start();
    keys.start();
    updates.schedule();
  }

  function stop(): void {
    clock.stop();
    refresh.stop();
    connection.stop();
    keys.stop();
    summary.abort();
    updates.cancel();
  }

  return {
    ...calendar,
    todayKey: clock.todayKey,
    ...meals,
    board,
    summary,
    currentRestaurantId: restaurantId,
    ...deskHeader,
    saveRealName: createRealNameSave(),
    /** The booking dialog's tables, through the service. */
    loadTables: getTableTree,
    ...dialogs,
    openBookingFromHeader: () => dialogs.openBookingFromHeader(board.area.value),
    creating: actions.creating,
    saving: actions.saving,
    tablesTaken: actions.tablesTaken,
    submitReservation: actions.submitReservation,
    saveEdit: actions.saveEdit,
    confirmStatusAction: actions.confirmStatusAction,
    listRows: dayList.rows,
    listLoading: dayList.loading,
    listDate: dayList.rowsDate,
    printDayList: dayList.print,
    exportDayList: dayList.exportCsv,
    openDayList: dayList.open,
    searchDayList: dayList.search,
    switchRestaurant,
    /** The header's "检查更新". */
    checkForUpdate: () => void updates.checkForUpdate(),
    confirmSignOut: createSignOut(switchLayout).confirmSignOut,
    onWindowFocus: refresh.onWindowFocus,
    /** F5 and the header's refresh button. */
    refreshNow: refresh.refreshNow,
    lateByTable: late.lateByTable,
    lateByReservation: late.lateByReservation,
    lateGuests: late.lateGuests,
    lateSettings: lateSettings.settings,
    saveLateSettings: lateSettings.save,
    highlightedTables: elsewhere.highlightedTables,
    openTable,
    connection,
    reservationsOn: summary.reservationsOn,
    start,
    stop,
  };
}

export type DeskController = ReturnType<typeof createDeskController>;
