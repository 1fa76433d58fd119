import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  chineseCalendarSource,
  LUNAR_DAY_NAMES,
  longDateLabel,
  lunarLabel,
  makeLunarLabel,
  parseDateKey,
  stripDays,
  type LunarSource,
} from './dates';
import { lunarDayOf } from './lunar-calendar';

const engine = new Intl.DateTimeFormat('zh-CN-u-ca-chinese', { month: 'long', day: 'numeric' });
const enginePart = (key: string, type: string) => engine.formatToParts(parseDateKey(key)).find((p) => p.type === type)?.value;

describe('lunarLabel', () => {
  // 2025 has a leap sixth month; 2027 and 2030 have a new moon just before
  // midnight Beijing time, which the engine's calendar puts on the next day.
  it.each([
    ['2025-01-28', '腊月廿九'],
    ['2025-01-29', '正月初一'],
    ['2025-07-24', '六月三十'],
    ['2025-07-25', '闰六月初一'],
    ['2025-08-23', '七月初一'],
    ['2026-02-17', '正月初一'],
    ['2027-02-05', '腊月廿九'],
    ['2027-02-06', '正月初一'],
    ['2027-03-07', '正月三十'],
    ['2030-02-02', '腊月三十'],
    ['2030-02-03', '正月初一'],
    ['2033-12-22', '闰十一月初一'],
  ])('%s is %s', (key, label) => {
    expect(lunarLabel(parseDateKey(key))).toBe(label);
  });

  it('reads the table also when the engine has no Chinese calendar', () => {
    expect(makeLunarLabel(lunarDayOf, null).full(parseDateKey('2027-02-06'))).toBe('正月初一');
  });

  it.each([
    ['the day before the table', '1900-01-30'],
    ['the day after it', '2100-02-09'],
    ['a later year', '2150-06-01'],
  ])('on %s takes the engine\'s month and day', (_name, key) => {
    const dayName = LUNAR_DAY_NAMES[Number(enginePart(key, 'day')) - 1]!;
    expect(lunarLabel(parseDateKey(key))).toBe(enginePart(key, 'month')! + dayName);
  });

  const noTable = () => null;
  it.each<[string, Intl.DateTimeFormatPart[], string]>([
    ['a day part of 30', [{ type: 'month', value: '冬月' }, { type: 'day', value: '30' }], '冬月三十'],
    ['no day part: the month alone', [{ type: 'month', value: '冬月' }], '冬月'],
    ['a day outside 1-30: the month alone', [{ type: 'month', value: '冬月' }, { type: 'day', value: '31' }], '冬月'],
    ['no month part: the day alone', [{ type: 'day', value: '1' }], '初一'],
  ])('outside the table, from the engine\'s parts: %s', (_name, parts, label) => {
    const source: LunarSource = { formatToParts: () => parts };
    expect(makeLunarLabel(noTable, source).full(new Date(2150, 0, 1))).toBe(label);
  });

  it('outside the table and without a Chinese calendar falls back to the Gregorian month and day', () => {
    expect(makeLunarLabel(noTable, null).full(new Date(2150, 2, 8))).toBe('3 月 8 日');
  });
});

describe('chineseCalendarSource', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['an engine that refuses the locale', () => {
      throw new RangeError('no calendar');
    }],
    ['an engine that quietly answers in the Gregorian calendar', () => ({ resolvedOptions: () => ({ calendar: 'gregory' }) })],
  ])('is null for %s', (_name, make) => {
    vi.stubGlobal('Intl', { ...Intl, DateTimeFormat: vi.fn(make) });
    expect(chineseCalendarSource()).toBeNull();
  });

  it('is the engine\'s calendar where it has one', () => {
    expect(chineseCalendarSource()).not.toBeNull();
  });
});

describe('longDateLabel', () => {
  it.each([
    ['2025-03-08', '2025年3月8日 周六 二月初九'],
    ['2027-02-06', '2027年2月6日 周六 正月初一'],
  ])('%s joins the date, the weekday and the lunar label', (key, label) => {
    expect(longDateLabel(key)).toBe(label);
  });
});

describe('date strip cells', () => {
  it('starting today: 今天, 明天, then weekday names', () => {
    const cells = stripDays('2025-03-08', '2025-03-08');
    expect(cells.slice(0, 4).map((c) => c.week)).toEqual(['今天', '明天', '周一', '周二']);
    expect(cells[0]).toEqual({ key: '2025-03-08', day: 8, week: '今天', lunar: '初九' });
  });

  it('30 cells from the first of a 31-day month end on the 30th', () => {
    const cells = stripDays('2025-07-01', '2025-03-08');
    expect(cells).toHaveLength(30);
    expect(cells.at(-1)!.key).toBe('2025-07-30');
  });

  it('from mid-month run into the next month and across a lunar month change', () => {
    const cells = stripDays('2025-07-20', '2025-07-20');
    expect(cells.map((c) => c.day).slice(10, 14)).toEqual([30, 31, 1, 2]);
    expect(cells.slice(4, 7).map((c) => c.lunar)).toEqual(['三十', '闰六月', '初二']);
  });

  it.each([
    ['the first day of a leap month names the month', '2033-12-22', ['闰十一月', '初二', '初三']],
    ['the new year', '2027-02-05', ['廿九', '正月', '初二']],
    ['an ordinary month change', '2025-08-22', ['廿九', '七月', '初二']],
  ])('cells show the day, and on a first day the month: %s', (_name, start, labels) => {
    const cells = stripDays(start, start);
    expect(cells.slice(0, 3).map((c) => c.lunar)).toEqual(labels);
    // Nothing longer than a leap month's name, so no cell is cut.
    expect(Math.max(...cells.map((c) => c.lunar.length))).toBeLessThanOrEqual(4);
  });

  it.each<[string, Intl.DateTimeFormatPart[], string]>([
    ['a first day: the month', [{ type: 'month', value: '冬月' }, { type: 'day', value: '1' }], '冬月'],
    ['another day: the day', [{ type: 'month', value: '冬月' }, { type: 'day', value: '23' }], '廿三'],
    ['no day part: the month', [{ type: 'month', value: '冬月' }], '冬月'],
  ])('a cell outside the table, from the engine\'s parts: %s', (_name, parts, label) => {
    const source: LunarSource = { formatToParts: () => parts };
    expect(makeLunarLabel(() => null, source).cell(new Date(2150, 0, 1))).toBe(label);
  });

  it('counts days across a daylight-saving change as whole days', () => {
    vi.stubEnv('TZ', 'Europe/Berlin');
    // 2025-03-30 has 23 hours there.
    const cells = stripDays('2025-03-29', '2025-03-29');
    expect(cells.slice(0, 3).map((c) => c.week)).toEqual(['今天', '明天', '周一']);
    vi.unstubAllEnvs();
  });
});
