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

  /** A free table opens the booking dialog for it; any other opens its detail. */
  function selectTable(table: TableView): void {
    if (table.status === 'free') {
      openBooking({ initialTable: table.code, area: table.area, dateEditable: false, mealEditable: false, fromTable: true });
      return;
    }
    selectedTable.value = table;
    showDetail.value = true;
  }

  /** The header's "新增预订": date and meal period editable, in the category the filter shows. */
  function openBookingFromHeader(area: string): void {
    openBooking({ initialTable: '', area, dateEditable: true, mealEditable: true, fromTable: false });
  }

  /** A dialog the user works in is open (the profile dialog is not one). */
  const working = () => showBooking.value || showDetail.value || showList.value;

  return {
    showBooking,
    showDetail,
    showProfile,
    showList,
    selectedTable,
    bookingDialog,
    selectTable,
    openBookingFromHeader,
    openProfile: () => {
      showProfile.value = true;
    },
    working,
  };
}

export type DeskDialogs = ReturnType<typeof createDeskDialogs>;
