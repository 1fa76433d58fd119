// The table of lunar years behind the desk's lunar labels, made when the UI is
// built or tested (module `virtual:lunar-years`, see vite.config.ts) from
// lunar-javascript, a development dependency that never reaches the UI itself.
// Lunar years 1900-2099 cover every Gregorian day from 1900-01-31 to 2100-02-08.
import lunar from 'lunar-javascript';
import { ENTRY_DIGITS, LEAP_SHIFT, NEW_YEAR_MAX, NEW_YEAR_SHIFT } from '../ui/desk/lunar-table-format.ts';

const FIRST_LUNAR_YEAR = 1900;
const LAST_LUNAR_YEAR = 2099;

const DAY_MS = 86_400_000;

interface LunarYearEntry {
  year: number;
  /** UTC midnight of the lunar new year, in days since 1970-01-01. */
  newYearDay: number;
  leapMonth: number;
  monthDays: number[];
}

/** The Gregorian day of one of the library's Julian day numbers, in days since 1970-01-01. */
function epochDayOfJulianDay(julianDay: number): number {
  const solar = lunar.Solar.fromJulianDay(julianDay);
  return Date.UTC(solar.getYear(), solar.getMonth() - 1, solar.getDay()) / DAY_MS;
}

/** One lunar year as the library computes it. */
function libraryLunarYear(year: number): LunarYearEntry {
  const lunarYear = lunar.LunarYear.fromYear(year);
  const months = lunarYear.getMonthsInYear();
  return {
    year,
    newYearDay: epochDayOfJulianDay(months[0]!.getFirstJulianDay()),
    leapMonth: lunarYear.getLeapMonth(),
    monthDays: months.map((m) => m.getDayCount()),
  };
}

const newYearIndex = (entry: LunarYearEntry) => entry.newYearDay - Date.UTC(entry.year, 0, 1) / DAY_MS;

function encode(entry: LunarYearEntry): string {
  const longMonths = entry.monthDays.reduce((bits, days, i) => bits | ((days - 29) << i), 0);
  const value = (newYearIndex(entry) << NEW_YEAR_SHIFT) | (entry.leapMonth << LEAP_SHIFT) | longMonths;
  return value.toString(16).padStart(ENTRY_DIGITS, '0');
}

/** Stops the build when the library hands over a year the table cannot hold or that does not follow the one before. */
function check(entry: LunarYearEntry, previous: LunarYearEntry | undefined): void {
  const fail = (why: string) => {
    throw new Error(`lunar table: lunar year ${entry.year} from lunar-javascript ${why}`);
  };
  if (entry.monthDays.length !== (entry.leapMonth ? 13 : 12)) fail(`has ${entry.monthDays.length} months with leap month ${entry.leapMonth}`);
  if (entry.monthDays.some((days) => days !== 29 && days !== 30)) fail(`has a month of neither 29 nor 30 days`);
  const index = newYearIndex(entry);
  if (index < 0 || index > NEW_YEAR_MAX) fail(`begins on day ${index} of the Gregorian year`);
  if (previous) {
    const expected = previous.newYearDay + previous.monthDays.reduce((a, b) => a + b, 0);
    if (entry.newYearDay !== expected) fail(`begins ${entry.newYearDay - expected} days after the end of the year before`);
  }
}

/** The table's entries, each checked, from the first lunar year to the last. */
function lunarYearTable(): string {
  let previous: LunarYearEntry | undefined;
  let table = '';
  for (let year = FIRST_LUNAR_YEAR; year <= LAST_LUNAR_YEAR; year++) {
    const entry = libraryLunarYear(year);
    check(entry, previous);
    table += encode(entry);
    previous = entry;
  }
  return table;
}

/** Source of the module `virtual:lunar-years`. */
export function lunarYearsModule(): string {
  return `export const FIRST_LUNAR_YEAR = ${FIRST_LUNAR_YEAR};\nexport const LUNAR_YEARS = ${JSON.stringify(lunarYearTable())};\n`;
}
