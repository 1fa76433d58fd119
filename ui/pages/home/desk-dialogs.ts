// Which of the desk's dialogs is open, and what the booking and detail
// dialogs were opened with.
import { reactive, ref, shallowRef } from 'vue';
import type { TableView } from '../../desk/types';

/** How the booking dialog was opened. */
export interface BookingDialogSetup {
  initialTable: string;
  area: string;
  dateEditable: boolean;
  mealEditable: boolean;
  fromTable: boolean;
}

export function createDeskDialogs() {
  const showBooking = ref(false);
  const showDetail = ref(false);
  const showProfile = ref(false);
  const showList = ref(false);
  const showLateGuests = ref(false);
  const showLateSettings = ref(false);
  const showShortcuts = ref(false);
  /** The table the detail dialog shows. */
  const selectedTable = shallowRef<TableView | null>(null);
  const bookingDialog = reactive<BookingDialogSetup>({
    initialTable: '',
    area: '',
    dateEditable: false,
    mealEditable: false,
    fromTable: false,
  });

  function openBooking(setup: BookingDialogSetup): void {
    Object.assign(bookingDialog, setup);
    showBooking.value = true;
  }

  function openDetail(table: TableView): void {
    selectedTable.value = table;
    showDetail.value = true;
  }

  /**
   * A free table opens the booking dialog for it, and so does a completed one
   * (its meal is over, the table is free again); any other opens its detail.
   */
  function selectTable(table: TableView): void {
    if (table.status === 'free' || table.status === 'completed') {
      openBooking({ initialTable: table.code, area: table.area, dateEditable: false, mealEditable: false, fromTable: true });
      return;
    }
    openDetail(table);
  }

  /** The header's "新增预订": date and meal period editable, in the category the filter shows. */
  function openBookingFromHeader(area: string): void {
    openBooking({ initialTable: '', area, dateEditable: true, mealEditable: true, fromTable: false });
  }

  /** A dialog the user works in is open (the profile dialog is not one). */
  const working = () => showBooking.value || showDetail.value || showList.value;
  const anyOpen = () =>
    working() || showProfile.value || showLateGuests.value || showLateSettings.value || showShortcuts.value;

  return {
    showBooking,
    showDetail,
    showProfile,
    showList,
    showLateGuests,
    showLateSettings,
    showShortcuts,
    selectedTable,
    bookingDialog,
    selectTable,
    /** A card's "查看详情": its reservation, whatever its state. */
    openDetail,
    openBookingFromHeader,
    openProfile: () => {
      showProfile.value = true;
    },
    working,
    anyOpen,
  };
}

export type DeskDialogs = ReturnType<typeof createDeskDialogs>;
