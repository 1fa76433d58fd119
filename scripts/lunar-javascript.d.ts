// The few parts of lunar-javascript (no types of its own) that the build-time
// lunar table and its test read.
declare module 'lunar-javascript' {
  interface SolarDay {
    getYear(): number;
    getMonth(): number;
    getDay(): number;
  }
  interface LunarMonth {
    getYear(): number;
    /** Negative for a leap month: -6 is the leap month after the sixth. */
    getMonth(): number;
    getDayCount(): number;
    getFirstJulianDay(): number;
  }
  interface LunarYear {
    getLeapMonth(): number;
    /** The year's months in order, a leap month after the month it repeats. */
    getMonthsInYear(): LunarMonth[];
  }
  const lunar: {
    Solar: { fromJulianDay(julianDay: number): SolarDay };
    LunarYear: { fromYear(year: number): LunarYear };
  };
  export default lunar;
}
