// What the desk does to reservations: create one from the booking dialog, save
// the detail dialog's edit, and cancel, check in or complete one after asking.
// Each call is guarded by its busy flag; a failure leaves the dialog open,
// unless the service refused because the reservation or the tables changed
// meanwhile: then what shows that state is loaded again.
import { ref, type ComputedRef, type Ref } from 'vue';
import { ApiError } from '../../core/api-error';
import { dialog, toast } from '../../core/feedback';
import { hasId } from '../../core/ids';
import {
  cancelReservation,
  checkInReservation,
  completeReservation,
  createReservation,
  updateReservation,
} from '../../desk/desk-api';
import { createBody, updateBody } from '../../desk/reservation-bodies';
import type { DateKey, Id, ReservationEdit, ReservationRequest, TableView } from '../../desk/types';
import type { DeskDialogs } from './desk-dialogs';
import type { TableBoard } from './table-board';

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

type Outcome = 'done' | 'failed' | 'changed';

/** How the call ended; the client has already shown why it failed. */
async function outcomeOf(call: Promise<unknown>): Promise<Outcome> {
  try {
    await call;
    return 'done';
  } catch (error) {
    // A conflict: the reservation or a table is no longer in the state the desk shows.
    return error instanceof ApiError && error.status === 409 ? 'changed' : 'failed';
  }
}

export interface ReservationActionsInputs {
  restaurantId: ComputedRef<Id | null>;
  activeDate: Ref<DateKey>;
  activeMealId: Ref<Id | null>;
  board: TableBoard;
  dialogs: DeskDialogs;
  /** This desk has just made a reservation, before anything is reloaded. */
  onCreated?: (request: ReservationRequest) => void;
  /** This desk has just cancelled a reservation, before anything is reloaded. */
  onCancelled?: (reservationId: Id) => void;
}

export function createReservationActions({
  restaurantId,
  activeDate,
  activeMealId,
  board,
  dialogs,
  onCreated = () => {},
  onCancelled = () => {},
}: ReservationActionsInputs) {
  const creating = ref(false);
  const saving = ref(false);
  /** Counts the bookings refused because a table was taken meanwhile: the booking dialog reloads its tables on each. */
  const tablesTaken = ref(0);

  function findTable(id: Id): TableView | null {
    return board.allTables.value.find((t) => t.id === id) ?? dialogs.selectedTable.value;
  }

  function isInView(request: ReservationRequest): boolean {
    const category = request.tables[0]?.categoryName ?? '';
    return (
      request.dateKey === activeDate.value &&
      request.mealPeriodId === activeMealId.value &&
      (category === '' || category === board.area.value)
    );
  }

  /** "去查看": the desk moves to the new reservation's date, meal period and category. */
  function goToReservation(request: ReservationRequest): void {
    if (isInView(request)) return;
    const category = request.tables[0]?.categoryName ?? '';
    if (category) board.area.value = category;
    activeDate.value = request.dateKey;
    activeMealId.value = request.mealPeriodId;
  }

  async function submitReservation(request: ReservationRequest): Promise<void> {
    if (creating.value) return;
    const restaurant = restaurantId.value;
    const mealPeriodId = request.mealPeriodId;
    const tableIds = request.tables.map((t) => t.id).filter(hasId);
    if (restaurant === null || !hasId(mealPeriodId) || tableIds.length === 0) {
      toast.warning(MISSING_RESERVATION_CONTEXT);
      return;
    }
    creating.value = true;
    try {
      const outcome = await outcomeOf(createReservation(createBody(restaurant, mealPeriodId, tableIds, request)));
      if (outcome === 'changed') {
        tablesTaken.value++;
        void board.ensureTables({ forceSnapshot: true, silent: true });
      }
      if (outcome !== 'done') return;
      onCreated(request);
      dialogs.showBooking.value = false;
      await board.refreshTables();
      const summaryText = `${request.dateKey} ${request.meal} · ${request.tableCodes.join('、')} · ${request.guest} · ${request.time}`;
      if (dialogs.bookingDialog.fromTable) {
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

  /** Runs work on a table's reservation under the busy flag; a table without one only warns. */
  async function onReservation(table: TableView, work: (reservationId: Id) => Promise<void>): Promise<void> {
    if (!hasId(table.reservationId)) {
      toast.warning(MISSING_RESERVATION);
      return;
    }
    if (saving.value) return;
    saving.value = true;
    try {
      await work(table.reservationId);
    } finally {
      saving.value = false;
    }
  }

  /** The card's reservation changed elsewhere: what the dialog shows is gone, its area is loaded again. */
  async function showChanged(table: TableView): Promise<void> {
    dialogs.showDetail.value = false;
    await board.refreshTables(table.categoryId);
  }

  async function saveEdit(edit: ReservationEdit): Promise<void> {
    const table = findTable(edit.id);
    if (!table) return;
    await onReservation(table, async (reservationId) => {
      const outcome = await outcomeOf(updateReservation(reservationId, updateBody(edit)));
      if (outcome === 'changed') await showChanged(table);
      if (outcome !== 'done') return;
      toast.success(`${table.code} 预订信息已更新`);
      await board.refreshTables(table.categoryId);
      dialogs.showDetail.value = false;
    });
  }

  function runStatusAction(action: StatusAction, table: TableView): Promise<void> {
    return onReservation(table, async (reservationId) => {
      const entry = STATUS_ACTIONS[action];
      const outcome = await outcomeOf(entry.call(reservationId));
      if (outcome === 'changed') await showChanged(table);
      if (outcome !== 'done') return;
      if (action === 'cancel') onCancelled(reservationId);
      dialogs.showDetail.value = false;
      toast.success(entry.done(table.code));
      await board.refreshTables(table.categoryId);
    });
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

  return { creating, saving, tablesTaken, submitReservation, saveEdit, confirmStatusAction };
}
