// The desk's dates: date keys, weekday and lunar labels, and the cells of the
// date strip. Today's date itself is a clock the desk page owns (today-clock.ts).
import { lunarDayOf, type LunarDay } from './lunar-calendar';
import type { DateKey } from './types';

const DAY_MS = 86_400_000;
export const STRIP_DAYS = 30;

export const WEEKDAY_NAMES = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'] as const;

export const LUNAR_DAY_NAMES = [
  '初一', '初二', '初三', '初四', '初五', '初六', '初七', '初八', '初九', '初十',
  '十一', '十二', '十三', '十四', '十五', '十六', '十七', '十八', '十九', '二十',
  '廿一', '廿二', '廿三', '廿四', '廿五', '廿六', '廿七', '廿八', '廿九', '三十',
] as const;

const pad2 = (n: number) => String(n).padStart(2, '0');

export function dateKey(date: Date): DateKey {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/** Local midnight of the key's day. */
export function parseDateKey(key: DateKey): Date {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y!, m! - 1, d!);
}

export function addDays(key: DateKey, days: number): DateKey {
  const date = parseDateKey(key);
  date.setDate(date.getDate() + days);
  return dateKey(date);
}

/** Whole days from `from` to `to`; rounding absorbs daylight-saving hours. */
export function daysBetween(from: DateKey, to: DateKey): number {
  return Math.round((parseDateKey(to).getTime() - parseDateKey(from).getTime()) / DAY_MS);
}

/** First day of a month as a date key. */
export function monthStartKey(year: number, month: number): DateKey {
  return `${year}-${pad2(month)}-01`;
}

/** Lunar month names as the engine's Chinese calendar writes them; "闰" leads a leap month. */
export const LUNAR_MONTH_NAMES = [
  '正月', '二月', '三月', '四月', '五月', '六月', '七月', '八月', '九月', '十月', '十一月', '腊月',
] as const;
const LEAP_PREFIX = '闰';

export type LunarSource = Pick<Intl.DateTimeFormat, 'formatToParts'>;

/** The engine's Chinese lunisolar calendar, or null when it has none. */
export function chineseCalendarSource(): LunarSource | null {
  try {
    const format = new Intl.DateTimeFormat('zh-CN-u-ca-chinese', { month: 'long', day: 'numeric' });
    // An engine without the calendar quietly answers in the Gregorian one.
    return format.resolvedOptions().calendar === 'chinese' ? format : null;
  } catch {
    return null;
  }
}

/** A date's lunar month name and day number (null when unknown). */
interface LunarParts {
  month: string;
  day: number | null;
}

export interface LunarLabels {
  /** The full label: month name and day name ("闰十一月初一"), for the long date. */
  full(date: Date): string;
  /**
   * A date-strip cell's label, as Chinese calendars write a day: its day name
   * ("初五", "廿三"), and on the first day of a month the month's name ("正月").
   */
  cell(date: Date): string;
}

/**
 * Lunar labels from the lunar-year table, outside its years from the engine's
 * calendar (`source`), and without that in the Gregorian fallback form.
 */
export function makeLunarLabel(table: (date: Date) => LunarDay | null, source: LunarSource | null): LunarLabels {
  const outsideTable: ((date: Date) => LunarParts) | null = source
    ? (date) => {
        const parts = source.formatToParts(date);
        const day = Number(parts.find((p) => p.type === 'day')?.value);
        return { month: parts.find((p) => p.type === 'month')?.value ?? '', day: Number.isInteger(day) ? day : null };
      }
    : null;
  const partsOf = (date: Date): LunarParts | null => {
    const lunar = table(date);
    if (lunar) return { month: (lunar.leap ? LEAP_PREFIX : '') + LUNAR_MONTH_NAMES[lunar.month - 1], day: lunar.day };
    return outsideTable?.(date) ?? null;
  };
  const dayName = (day: number | null) => (day === null ? '' : (LUNAR_DAY_NAMES[day - 1] ?? ''));
  const gregorian = (date: Date) => `${date.getMonth() + 1} 月 ${date.getDate()} 日`;
  return {
    full(date) {
      const parts = partsOf(date);
      return parts ? parts.month + dayName(parts.day) : gregorian(date);
    },
    cell(date) {
      const parts = partsOf(date);
      if (!parts) return gregorian(date);
      const name = dayName(parts.day);
      return parts.day === 1 || name === '' ? parts.month || name : name;
    },
  };
}

const lunarLabels = makeLunarLabel(lunarDayOf, chineseCalendarSource());
export const lunarLabel = lunarLabels.full;

export function longDateLabel(key: DateKey): string {
  const date = parseDateKey(key);
  const weekday = WEEKDAY_NAMES[date.getDay()];
  return `${date.getFullYear()}年${date.getMonth() + 1}月${date.getDate()}日 ${weekday} ${lunarLabel(date)}`;
}

export interface DayCell {
  key: DateKey;
  day: number;
  week: string;
  lunar: string;
}

export function stripDays(startDate: DateKey, today: DateKey): DayCell[] {
  return Array.from({ length: STRIP_DAYS }, (_, i) => {
    const key = addDays(startDate, i);
    const date = parseDateKey(key);
    const distance = daysBetween(today, key);
    const week = distance === 0 ? '今天' : distance === 1 ? '明天' : WEEKDAY_NAMES[date.getDay()]!;
    return { key, day: date.getDate(), week, lunar: lunarLabels.cell(date) };
  });
}
