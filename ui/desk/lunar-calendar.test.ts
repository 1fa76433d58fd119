import lunar from 'lunar-javascript';
import { describe, expect, it } from 'vitest';
import { FIRST_LUNAR_YEAR, LUNAR_YEARS } from 'virtual:lunar-years';
import { lunarDayOf, type LunarDay } from './lunar-calendar';
import { ENTRY_DIGITS } from './lunar-table-format';

const LAST_LUNAR_YEAR = FIRST_LUNAR_YEAR + LUNAR_YEARS.length / ENTRY_DIGITS - 1;
const key = (date: Date) => `${date.getFullYear()}-${date.getMonth() + 1}-${date.getDate()}`;

describe('the lunar-year table', () => {
  it('covers Gregorian 1901-2099 from lunar years 1900 on', () => {
    expect([FIRST_LUNAR_YEAR, LAST_LUNAR_YEAR]).toEqual([1900, 2099]);
  });

  it('agrees with lunar-javascript on every day of its years, and answers nothing around them', () => {
    const { LunarYear, Solar } = lunar;
    const mismatches: string[] = [];
    let next: Date | undefined;
    let days = 0;
    for (let year = FIRST_LUNAR_YEAR; year <= LAST_LUNAR_YEAR; year++) {
      for (const month of LunarYear.fromYear(year).getMonthsInYear()) {
        const first = Solar.fromJulianDay(month.getFirstJulianDay());
        const start = new Date(first.getYear(), first.getMonth() - 1, first.getDay());
        // Months follow each other without a gap, so every day is walked.
        if (next) expect(key(start), `lunar ${year}/${month.getMonth()}`).toBe(key(next));
        for (let day = 1; day <= month.getDayCount(); day++) {
          const date = new Date(start.getFullYear(), start.getMonth(), start.getDate() + day - 1);
          const want: LunarDay = { month: Math.abs(month.getMonth()), leap: month.getMonth() < 0, day };
          const got = lunarDayOf(date);
          if (got?.month !== want.month || got.leap !== want.leap || got.day !== want.day) {
            mismatches.push(`${key(date)}: ${JSON.stringify(got)}, lunar-javascript ${JSON.stringify(want)}`);
          }
          days++;
        }
        next = new Date(start.getFullYear(), start.getMonth(), start.getDate() + month.getDayCount());
      }
    }
    expect(mismatches.slice(0, 10)).toEqual([]);
    expect(days).toBe((Date.UTC(2100, 1, 9) - Date.UTC(1900, 0, 31)) / 86_400_000);
    expect(key(next!)).toBe('2100-2-9');
    expect(lunarDayOf(next!)).toBeNull();
    expect(lunarDayOf(new Date(1900, 0, 30))).toBeNull();
  }, 60_000);

  it.each<[string, Date]>([
    ['a Gregorian year after the table', new Date(2150, 5, 1)],
    ['a Gregorian year before it', new Date(1850, 5, 1)],
    ['a two-digit year', new Date(new Date(2025, 6, 25).setFullYear(25))],
  ])('answers nothing for %s', (_name, date) => {
    expect(lunarDayOf(date)).toBeNull();
  });
});
