// Layout of the lunar-year table that the build writes (scripts/lunar-years.ts)
// and the desk reads (lunar-calendar.ts). One entry per lunar year, a fixed
// number of hex digits holding:
//   bits 17-22  day of the Gregorian year (0 = 1 January) of the lunar new year
//   bits 13-16  the month a leap month repeats, 0 for none
//   bits 0-12   month lengths in calendar order, leap month included, bit 0
//               first: 1 for 30 days, 0 for 29
export const ENTRY_DIGITS = 6;
export const NEW_YEAR_SHIFT = 17;
export const NEW_YEAR_MAX = 0x3f;
export const LEAP_SHIFT = 13;
export const LEAP_MASK = 0xf;
export const LONG_MONTHS_MASK = 0x1fff;
