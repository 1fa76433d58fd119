// Today's date and the current minute for the desk: a clock the desk page
// creates, starts when it is shown and stops when it goes away. Between the
// two it looks again at every turn of the minute and whenever the page becomes
// visible; setting the same value again notifies nobody, so watchers of
// `todayKey` see a change only when the day rolls over, and watchers of
// `minute` once a minute.
import { readonly, ref, type Ref } from 'vue';
import { dateKey } from './dates';
import type { DateKey } from './types';

export const TODAY_TICK_MS = 60_000;

export interface TodayClock {
  todayKey: Readonly<Ref<DateKey>>;
  /** The current time in milliseconds, cut to the whole minute. */
  minute: Readonly<Ref<number>>;
  start(): void;
  stop(): void;
}

const wholeMinute = (ms: number) => ms - (ms % TODAY_TICK_MS);

export function createTodayClock(): TodayClock {
  const todayKey = ref<DateKey>(dateKey(new Date()));
  const minute = ref(wholeMinute(Date.now()));
  let alignTimer: ReturnType<typeof setTimeout> | null = null;
  let timer: ReturnType<typeof setInterval> | null = null;

  const refresh = () => {
    const now = new Date();
    todayKey.value = dateKey(now);
    minute.value = wholeMinute(now.getTime());
  };
  const onVisibilityChange = () => {
    if (!document.hidden) refresh();
  };

  return {
    todayKey: readonly(todayKey),
    minute: readonly(minute),
    start() {
      if (alignTimer !== null || timer !== null) return;
      refresh();
      // The first tick lands on the next whole minute, the others a minute apart.
      alignTimer = setTimeout(() => {
        alignTimer = null;
        refresh();
        timer = setInterval(refresh, TODAY_TICK_MS);
      }, TODAY_TICK_MS - (Date.now() % TODAY_TICK_MS));
      document.addEventListener('visibilitychange', onVisibilityChange);
    },
    stop() {
      if (alignTimer !== null) clearTimeout(alignTimer);
      if (timer !== null) clearInterval(timer);
      alignTimer = null;
      timer = null;
      document.removeEventListener('visibilitychange', onVisibilityChange);
    },
  };
}
