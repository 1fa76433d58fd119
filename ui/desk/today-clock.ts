// Today's date for the desk: a clock the desk page creates, starts when it is
// shown and stops when it goes away. Between the two it looks again every
// minute and whenever the page becomes visible; setting the same key again
// notifies nobody, so watchers see a change only when the day rolls over.
import { readonly, ref, type Ref } from 'vue';
import { dateKey } from './dates';
import type { DateKey } from './types';

export const TODAY_TICK_MS = 60_000;

export interface TodayClock {
  todayKey: Readonly<Ref<DateKey>>;
  start(): void;
  stop(): void;
}

export function createTodayClock(): TodayClock {
  const todayKey = ref<DateKey>(dateKey(new Date()));
  let timer: ReturnType<typeof setInterval> | null = null;

  const refresh = () => {
    todayKey.value = dateKey(new Date());
  };
  const onVisibilityChange = () => {
    if (!document.hidden) refresh();
  };

  return {
    todayKey: readonly(todayKey),
    start() {
      if (timer !== null) return;
      refresh();
      timer = setInterval(refresh, TODAY_TICK_MS);
      document.addEventListener('visibilitychange', onVisibilityChange);
    },
    stop() {
      if (timer !== null) clearInterval(timer);
      timer = null;
      document.removeEventListener('visibilitychange', onVisibilityChange);
    },
  };
}
