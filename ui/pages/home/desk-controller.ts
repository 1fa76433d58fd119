// The desk page's state and every action taken on it: it creates the desk's
// state holders and hands the page what each component shows and does.
import { computed } from 'vue';
import type { WindowLayouts } from '../../core/layout-switch';
import { getTableTree } from '../../desk/desk-api';
import { createTodayClock } from '../../desk/today-clock';
import { useCurrentRestaurantId } from './current-restaurant';
import { createDayList } from './day-list';
import { createDaySummary } from './day-summary';
import { createDeskCalendar } from './desk-calendar';
import { createDeskDialogs } from './desk-dialogs';
import { createDeskHeader } from './desk-header';
import { createMealPeriodSelection } from './meal-period-selection';
import { createRealNameSave } from './real-name-save';
import { createReservationActions } from './reservation-actions';
import { createRestaurantSwitch } from './restaurant-switch';
import { createSignOut } from './sign-out';
import { createSilentRefresh } from './silent-refresh';
import { createTableBoard } from './table-board';
import { createUpdatePrompt } from './update-prompt';

/** What the desk needs of the app's window layouts: the switch to sign-in, and its mask. */
export type DeskLayouts = Pick<WindowLayouts, 'appSwitching' | 'switchLayout'>;

export function createDeskController({ appSwitching, switchLayout }: DeskLayouts) {
  const restaurantId = useCurrentRestaurantId();
  const clock = createTodayClock();
  const calendar = createDeskCalendar(clock.todayKey);
  const meals = createMealPeriodSelection();
  const summary = createDaySummary({ activeDate: calendar.activeDate });
  const reloadSummary = () => {
    void summary.loadStats({ force: true });
    void summary.loadDailyReservations({ force: true });
  };
  const board = createTableBoard({
    activeDate: calendar.activeDate,
    activeMealId: meals.activeMealId,
    onRefreshSide: reloadSummary,
  });
  const dialogs = createDeskDialogs();
  const actions = createReservationActions({
    restaurantId,
    activeDate: calendar.activeDate,
    activeMealId: meals.activeMealId,
    board,
    dialogs,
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
  const refresh = createSilentRefresh({
    appSwitching,
    working: dialogs.working,
    refresh: () => {
      void board.ensureTables({ forceSnapshot: true, silent: true });
      reloadSummary();
    },
  });
  // A new restaurant starts without a category filter; the filter bar then selects its first category.
  const { switchRestaurant } = createRestaurantSwitch(() => {
    board.area.value = '';
  });

  /** Work tied to the mounted page. */
  function start(): void {
    clock.start();
    refresh.start();
    updates.schedule();
  }

  function stop(): void {
    clock.stop();
    refresh.stop();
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
    start,
    stop,
  };
}

export type DeskController = ReturnType<typeof createDeskController>;
