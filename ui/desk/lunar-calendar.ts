// The Chinese lunisolar calendar from the table of lunar years generated at
// build time (scripts/lunar-years.ts). Table-based, it keeps the official new
// moons, where the engine's calendar puts one falling just before midnight
// Beijing time on the following day (Chinese New Year 2027, for one).
import { FIRST_LUNAR_YEAR, LUNAR_YEARS } from 'virtual:lunar-years';
import { ENTRY_DIGITS, LEAP_MASK, LEAP_SHIFT, LONG_MONTHS_MASK, NEW_YEAR_SHIFT } from './lunar-table-format';

const DAY_MS = 86_400_000;

export interface LunarDay {
  /** 1 to 12. */
  month: number;
  leap: boolean;
  /** 1 to 30. */
  day: number;
}

interface LunarYear {
  /** UTC midnight of the new year, in days since 1970-01-01. */
  newYearDay: number;
  leapMonth: number;
  longMonths: number;
  monthCount: number;
}

function decode(firstYear: number, table: string): LunarYear[] {
  return Array.from({ length: table.length / ENTRY_DIGITS }, (_, i) => {
    const value = parseInt(table.slice(i * ENTRY_DIGITS, (i + 1) * ENTRY_DIGITS), 16);
    const leapMonth = (value >> LEAP_SHIFT) & LEAP_MASK;
    return {
      newYearDay: Date.UTC(firstYear + i, 0, 1) / DAY_MS + (value >> NEW_YEAR_SHIFT),
      leapMonth,
      longMonths: value & LONG_MONTHS_MASK,
      monthCount: leapMonth ? 13 : 12,
    };
  });
}

/** A lookup of the lunar day of a local date; null outside the table's years. */
export function makeLunarCalendar(firstYear: number, table: string): (date: Date) => LunarDay | null {
  const years = decode(firstYear, table);
  return (date) => {
    const year = date.getFullYear();
    const day = Date.UTC(year, date.getMonth(), date.getDate()) / DAY_MS;
    // The lunar year is the Gregorian one, or the one before until its new year.
    let entry = years[year - firstYear];
    if (!entry || day < entry.newYearDay) entry = years[year - 1 - firstYear];
    if (!entry || day < entry.newYearDay) return null;
    let offset = day - entry.newYearDay;
    for (let i = 0; i < entry.monthCount; i++) {
      const length = 29 + ((entry.longMonths >> i) & 1);
      if (offset < length) {
        const { leapMonth } = entry;
        const afterLeap = leapMonth !== 0 && i >= leapMonth;
        return { month: afterLeap ? i : i + 1, leap: afterLeap && i === leapMonth, day: offset + 1 };
      }
      offset -= length;
    }
    return null; // after the table's last year
  };
}

export const lunarDayOf = makeLunarCalendar(FIRST_LUNAR_YEAR, LUNAR_YEARS);
