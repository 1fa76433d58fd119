// The rules of a new reservation in the booking dialog: the tables it offers,
// when it may be submitted, and the values it starts from.
import { parseDateKey } from './dates';
import { tablesOf } from './table-view';
import type { CategoryWithTables, DateKey, Id, RequestedTable } from './types';

export const PARTY_MIN = 1;
export const PARTY_MAX = 50;
export const PARTY_DEFAULT = 2;
export const PHONE_LENGTH = 11;

/** One table the booking dialog offers. */
export interface TableOption {
  id: Id;
  code: string;
  capacity: number | null;
  isReserved: boolean;
  categoryName: string;
}

/** One tab of the table picker: a category with the tables it offers. */
export interface PickerCategory {
  id: Id;
  name: string;
  tables: TableOption[];
}

/** The tree call's answer as picker categories; an absent answer gives none. */
export function pickerCategories(tree: CategoryWithTables[] | null | undefined): PickerCategory[] {
  if (!Array.isArray(tree)) return [];
  return tree.map((category) => ({
    id: category.id,
    name: category.name,
    tables: tablesOf(category).map((table) => ({
      id: table.id,
      code: table.name,
      capacity: table.capacity ?? null,
      isReserved: table.isReserved === true,
      categoryName: category.name,
    })),
  }));
}

/** The chosen tables that are still offered and still free, in the order chosen. */
export function stillChoosable(chosen: TableOption[], categories: PickerCategory[]): TableOption[] {
  const loaded = new Map(categories.flatMap((category) => category.tables.map((table) => [table.id, table] as const)));
  return chosen.filter((table) => loaded.has(table.id) && !loaded.get(table.id)!.isReserved);
}

/** The first free table with this code, category by category. */
export function findFreeTable(categories: PickerCategory[], code: string): TableOption | undefined {
  for (const category of categories) {
    const found = category.tables.find((table) => table.code === code && !table.isReserved);
    if (found) return found;
  }
  return undefined;
}

/** A chip click: a reserved table stays out, a chosen one leaves, any other joins at the end. */
export function toggleChoice(chosen: TableOption[], table: TableOption): TableOption[] {
  if (table.isReserved) return chosen;
  return chosen.some((t) => t.id === table.id) ? chosen.filter((t) => t.id !== table.id) : [...chosen, table];
}

export interface ReservationInput {
  guest: string;
  phone: string;
  people: number | null;
  tables: readonly unknown[];
}

/** Eleven digits beginning with 1, nothing else (no blanks, no prefix). */
export const isMobileNumber = (phone: string) => /^1\d{10}$/.test(phone);

/** All four must hold; the dialog says nothing about which one fails. */
export function canSubmitReservation({ guest, phone, people, tables }: ReservationInput): boolean {
  const wholeParty = people !== null && Number.isInteger(people) && people >= PARTY_MIN;
  return guest.trim() !== '' && isMobileNumber(phone.trim()) && wholeParty && tables.length > 0;
}

/** A picker chip's second line. */
export function chipNote(table: TableOption): string {
  if (table.isReserved) return '已订出';
  return table.capacity ? `${table.capacity}人` : '—';
}

export const requestedTable = ({ id, code, categoryName }: TableOption): RequestedTable => ({ id, code, categoryName });

const pad2 = (n: number) => String(n).padStart(2, '0');

/** HH:mm, 24-hour. */
export const timeOfDay = (date: Date) => `${pad2(date.getHours())}:${pad2(date.getMinutes())}`;

/** Now, to the minute. */
export function currentMinute(now = new Date()): number {
  const minute = new Date(now);
  minute.setSeconds(0, 0);
  return minute.getTime();
}

/** Days before today's local midnight cannot be booked. */
export function isPastDay(timestamp: number, today: DateKey): boolean {
  return timestamp < parseDateKey(today).getTime();
}
