// From the service's dining tables to the records the table components show.
import { FREE_STATUS, knownStatus } from './status';
import type { CategoryWithTables, DiningTable, TableCategory, TableView } from './types';

/** A category's tables: `children` when present, else `tables`, else none. */
export function tablesOf(category: CategoryWithTables): DiningTable[] {
  const tables = category.children ?? category.tables;
  return Array.isArray(tables) ? tables : [];
}

/** One table, delivered under `section` (the category the service listed it under). */
export function toTableView(table: DiningTable, section: Partial<TableCategory> | null): TableView {
  // A reservation of an unknown state (cancelled, say) does not hold the table:
  // the card is free and shows none of its guest.
  const state = knownStatus(table.reservations?.status);
  const reservation = state ? table.reservations : null;
  return {
    id: table.id,
    code: table.name,
    capacity: table.capacity ?? null,
    area: table.category?.name || section?.name || '',
    categoryId: section?.id ?? table.category?.id ?? null,
    status: (state ?? FREE_STATUS).status,
    statusText: (state ?? FREE_STATUS).statusText,
    people: reservation?.partySize ?? 0,
    guest: reservation?.customerName ?? '',
    time: reservation?.reservationTime ?? '',
    waiter: reservation?.createdBy?.realName ?? '',
    phone: reservation?.customerPhone ?? '',
    remark: reservation?.notes ?? '',
    reservationId: reservation?.id ?? null,
  };
}
