// Late guests on the desk: which table cards and timeline rows are late and
// the list the header counts, recomputed once per minute of the clock, per
// snapshot and per day list; and a notice for each guest who becomes late
// while the desk shows today, when the user wants them.
import { computed, watch, type ComputedRef, type Ref } from 'vue';
import { showDeskNotice } from '../../core/desktop-notice';
import { lateLabel, lateReservations, lateTables, type LateGuest } from '../../desk/late-guests';
import type { LateSettings } from '../../desk/late-settings';
import type { DateKey, Id, Reservation, TableView } from '../../desk/types';

export interface LateWatchInputs {
  minute: Readonly<Ref<number>>;
  restaurantId: ComputedRef<Id | null>;
  activeDate: Ref<DateKey>;
  allTables: ComputedRef<TableView[]>;
  dailyReservations: Ref<Reservation[]>;
  /** The active date's list is still on its way. */
  dailyLoading: Ref<boolean>;
  settings: Readonly<Ref<LateSettings>>;
  /** Opens the detail of a table, by code and meal period name. */
  openTable: (code: string, mealPeriodName: string) => void;
}

export function createLateWatch(input: LateWatchInputs) {
  const grace = () => input.settings.value.graceMinutes;
  /** Minutes late by table id, for the cards of the context in view. */
  const lateByTable = computed(() => lateTables(input.allTables.value, input.activeDate.value, input.minute.value, grace()));
  /** The active date's late guests over all meal periods: only today has any. */
  const lateGuests = computed<LateGuest[]>(() =>
    lateReservations(input.dailyReservations.value, input.activeDate.value, input.minute.value, grace()),
  );
  /** Minutes late by reservation id, for the timeline's rows. */
  const lateByReservation = computed(() => new Map(lateGuests.value.map((g) => [g.id, g.minutes])));

  // Who was late at the last look at this restaurant and day: a guest is
  // announced when they join, never for being late already when the day was first shown.
  let seen: { key: string; ids: Set<Id> } | null = null;
  function announceNewlyLate(guests: LateGuest[]): void {
    if (input.dailyLoading.value) return;
    const key = `${input.restaurantId.value}|${input.activeDate.value}`;
    const before = seen?.key === key ? seen.ids : null;
    seen = { key, ids: new Set(guests.map((g) => g.id)) };
    if (!before || !input.settings.value.notify) return;
    for (const guest of guests) {
      if (before.has(guest.id)) continue;
      showDeskNotice(
        {
          key: `late:${guest.id}`,
          title: '客人迟到',
          body: [guest.code, guest.time, guest.guest, lateLabel(guest.minutes)].filter(Boolean).join(' · '),
        },
        () => input.openTable(guest.code, guest.mealPeriodName),
      );
    }
  }
  watch(lateGuests, announceNewlyLate, { immediate: true });

  return { lateByTable, lateGuests, lateByReservation };
}
