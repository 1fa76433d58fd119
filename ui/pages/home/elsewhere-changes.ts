// Reservations made or cancelled at another desk: each answer of the day list
// is compared with the previous one of the same restaurant and date; what is
// new is announced and its card is highlighted for a while. While this desk
// writes a reservation itself, answers are not compared (what they bring may
// be this desk's own change before it knows so); the next one is.
import { computed, shallowRef, type ComputedRef } from 'vue';
import { showDeskNotice } from '../../core/desktop-notice';
import { changeNotice, createDayChangeWatch, type DayChange } from '../../desk/day-changes';
import type { DateKey, Id, Reservation, TableView } from '../../desk/types';

export const HIGHLIGHT_MS = 8000;

export interface ElsewhereChangesInputs {
  /** This desk is writing a reservation. */
  writing: () => boolean;
  allTables: ComputedRef<TableView[]>;
  /** The label of the meal period in view. */
  activeMealLabel: ComputedRef<string>;
  openTable: (code: string, mealPeriodName: string) => void;
}

export function createElsewhereChanges({ writing, allTables, activeMealLabel, openTable }: ElsewhereChangesInputs) {
  const dayChanges = createDayChangeWatch();
  // Highlighted tables by "code|meal period name", until when.
  const highlights = shallowRef(new Map<string, number>());

  const highlightKey = (code: string, meal: string) => `${code}|${meal}`;

  function highlight(changes: DayChange[]): void {
    const next = new Map(highlights.value);
    const until = Date.now() + HIGHLIGHT_MS;
    for (const { reservation } of changes) next.set(highlightKey(reservation.diningTable?.name ?? '', reservation.mealPeriodName ?? ''), until);
    highlights.value = next;
    setTimeout(() => {
      const now = Date.now();
      highlights.value = new Map([...highlights.value].filter(([, end]) => end > now));
    }, HIGHLIGHT_MS);
  }

  /** Table ids of the cards to highlight in view. */
  const highlightedTables = computed(() => {
    const ids = new Set<Id>();
    if (highlights.value.size === 0) return ids;
    for (const table of allTables.value) {
      if (highlights.value.has(highlightKey(table.code, activeMealLabel.value))) ids.add(table.id);
    }
    return ids;
  });

  function onReservationsAnswer(restaurantId: Id, date: DateKey, list: Reservation[]): void {
    if (writing()) return;
    const changes = dayChanges.observe(restaurantId, date, list);
    if (changes.length === 0) return;
    highlight(changes);
    for (const change of changes) {
      const r = change.reservation;
      showDeskNotice({ key: `${change.kind}:${r.id}`, ...changeNotice(change) }, () =>
        openTable(r.diningTable?.name ?? '', r.mealPeriodName ?? ''),
      );
    }
  }

  return {
    highlightedTables,
    onReservationsAnswer,
    markOwnBooking: dayChanges.markOwnBooking,
    markOwnCancel: dayChanges.markOwnCancel,
  };
}
