// The day sheet: one day's reservations of a store for paper (grouped by meal
// period, then time) and as a CSV file that spreadsheet programs open as it is
// (UTF-8 with a byte-order mark, quoting as RFC 4180 says).
import { longDateLabel } from './dates';
import { knownStatus } from './status';
import type { DateKey, Reservation } from './types';

export interface DaySheetLine {
  id: Reservation['id'];
  mealPeriod: string;
  time: string;
  table: string;
  area: string;
  guest: string;
  phone: string;
  partySize: number | null;
  notes: string;
  state: string;
}

export interface DaySheetGroup {
  mealPeriod: string;
  lines: DaySheetLine[];
}

export interface DaySheetCounts {
  reservations: number;
  guests: number;
  byState: Array<{ state: string; count: number }>;
}

/** Rows without a meal period are put together under this name. */
export const NO_MEAL_PERIOD = '未分餐段';
const UNKNOWN_STATE = '—';
const STATE_ORDER = ['已预订', '已到店', '已完成'];

function lineOf(row: Reservation): DaySheetLine {
  return {
    id: row.id,
    mealPeriod: row.mealPeriodName || NO_MEAL_PERIOD,
    time: row.reservationTime ? row.reservationTime.slice(0, 5) : '',
    table: row.diningTable?.name ?? '',
    area: row.diningTable?.category?.name ?? '',
    guest: row.customerName ?? '',
    phone: row.customerPhone ?? '',
    partySize: typeof row.partySize === 'number' && row.partySize > 0 ? row.partySize : null,
    notes: row.notes ?? '',
    state: knownStatus(row.status)?.statusText ?? UNKNOWN_STATE,
  };
}

/** Table names as people count them: A9 before A10. One collator for every comparison. */
const tableOrder = new Intl.Collator('zh-CN', { numeric: true }).compare;

/** Earlier times first; rows without a time after those with one; then by table. */
function byTime(a: DaySheetLine, b: DaySheetLine): number {
  if (a.time !== b.time) {
    if (!a.time) return 1;
    if (!b.time) return -1;
    return a.time < b.time ? -1 : 1;
  }
  return tableOrder(a.table, b.table);
}

/**
 * The day's rows by meal period, each period's rows by time. Periods come in
 * the order of their first reservation of the day (lunch before dinner);
 * rows without a meal period come last.
 */
export function groupDaySheet(rows: readonly Reservation[]): DaySheetGroup[] {
  const groups = new Map<string, DaySheetLine[]>();
  for (const line of rows.map(lineOf)) {
    const group = groups.get(line.mealPeriod) ?? [];
    group.push(line);
    groups.set(line.mealPeriod, group);
  }
  const sorted = [...groups].map(([mealPeriod, lines]) => ({ mealPeriod, lines: lines.sort(byTime) }));
  const first = (group: DaySheetGroup) => group.lines[0]?.time || '99:99';
  return sorted.sort((a, b) => {
    if ((a.mealPeriod === NO_MEAL_PERIOD) !== (b.mealPeriod === NO_MEAL_PERIOD)) {
      return a.mealPeriod === NO_MEAL_PERIOD ? 1 : -1;
    }
    return first(a) < first(b) ? -1 : first(a) > first(b) ? 1 : 0;
  });
}

export function daySheetCounts(rows: readonly Reservation[]): DaySheetCounts {
  const lines = rows.map(lineOf);
  const byState = new Map<string, number>();
  for (const line of lines) byState.set(line.state, (byState.get(line.state) ?? 0) + 1);
  const rank = (state: string) => (STATE_ORDER.includes(state) ? STATE_ORDER.indexOf(state) : STATE_ORDER.length);
  return {
    reservations: lines.length,
    guests: lines.reduce((sum, line) => sum + (line.partySize ?? 0), 0),
    byState: [...byState].map(([state, count]) => ({ state, count })).sort((a, b) => rank(a.state) - rank(b.state)),
  };
}

/** The sheet's date line: "2026年12月14日 周一 十一月初五" (the lunar label from the desk's calendar). */
export const daySheetDateLabel = (date: DateKey) => longDateLabel(date);

export const CSV_HEADER = ['日期', '餐段', '时间', '桌位', '区域', '客户', '电话', '人数', '备注', '状态'] as const;
const BOM = '\uFEFF';
const CRLF = '\r\n';

/**
 * A spreadsheet runs a cell that starts with = + - or @ as a formula (a guest
 * name or remark could carry one), so such a text cell gets a leading
 * apostrophe, which the spreadsheet shows as text. A phone number written
 * "+86 ..." is shown as "'+86 ..." in other programs for the same reason.
 */
function guardFormula(cell: string): string {
  return /^[=+\-@]/.test(cell) ? `'${cell}` : cell;
}

/** RFC 4180: a cell with a comma, a quote or a line break goes in quotes, its quotes doubled. */
function quoteCell(cell: string): string {
  return /[",\r\n]/.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell;
}

function csvRow(cells: readonly string[]): string {
  return cells.map(quoteCell).join(',') + CRLF;
}

/** The day's reservations as CSV text, in the order of the printed sheet; a header row only for an empty day. */
export function buildDayCsv(date: DateKey, rows: readonly Reservation[]): string {
  let text = BOM + csvRow(CSV_HEADER);
  for (const group of groupDaySheet(rows)) {
    for (const line of group.lines) {
      const texts = [line.mealPeriod, line.time, line.table, line.area, line.guest, line.phone].map(guardFormula);
      text += csvRow([
        date,
        ...texts,
        line.partySize === null ? '' : String(line.partySize),
        guardFormula(line.notes),
        line.state,
      ]);
    }
  }
  return text;
}

/** Characters no file name may hold on Windows or Linux, control characters besides. */
const UNSAFE_IN_NAME = '\\/:*?"<>|';
const safeInName = (c: string) => (UNSAFE_IN_NAME.includes(c) || c.charCodeAt(0) < 0x20 || c === '\x7f' ? '_' : c);

/** "预订_<门店>_<YYYY-MM-DD>.csv". */
export function dayCsvFileName(storeName: string, date: DateKey): string {
  const store = [...storeName].map(safeInName).join('').trim() || '门店';
  return `预订_${store}_${date}.csv`;
}
