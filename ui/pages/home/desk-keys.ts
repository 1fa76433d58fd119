// The desk's keyboard shortcuts, listened for on the window while the desk is
// mounted. F5 and Ctrl+F never do the browser's own thing here; none of the
// shortcuts acts while the user types in a field or a dialog or menu is open.
import type { ComputedRef, Ref } from 'vue';
import { addDays } from '../../desk/dates';
import { allowedShortcut, layerOpen, shortcutOf, stopsBrowserDefault, type DeskShortcut } from '../../desk/desk-shortcuts';
import type { DateKey, Id, MealOption } from '../../desk/types';

export interface DeskKeyActions {
  todayKey: Readonly<Ref<DateKey>>;
  activeDate: Ref<DateKey>;
  activeMealId: Ref<Id | null>;
  mealOptions: ComputedRef<MealOption[]>;
  goToday(): void;
  newReservation(): void;
  search(): void;
  refresh(): void;
  help(): void;
  /** One of the desk's own dialogs is open (they may still be opening, before they are drawn). */
  dialogOpen(): boolean;
}

export function createDeskKeys(actions: DeskKeyActions) {
  function act(shortcut: DeskShortcut): void {
    switch (shortcut.kind) {
      case 'previousDay':
        // No day before today can be chosen.
        if (actions.activeDate.value > actions.todayKey.value) actions.activeDate.value = addDays(actions.activeDate.value, -1);
        return;
      case 'nextDay':
        actions.activeDate.value = addDays(actions.activeDate.value, 1);
        return;
      case 'today':
        return actions.goToday();
      case 'meal': {
        const option = actions.mealOptions.value[shortcut.index];
        if (option) actions.activeMealId.value = option.id;
        return;
      }
      case 'newReservation':
        return actions.newReservation();
      case 'search':
        return actions.search();
      case 'refresh':
        return actions.refresh();
      case 'help':
        return actions.help();
    }
  }

  function onKeydown(event: KeyboardEvent): void {
    const pressed = shortcutOf(event);
    if (!pressed) return;
    if (stopsBrowserDefault(pressed)) event.preventDefault();
    const shortcut = allowedShortcut(event, actions.dialogOpen() || layerOpen());
    if (!shortcut) return;
    event.preventDefault();
    act(shortcut);
  }

  return {
    start: () => window.addEventListener('keydown', onKeydown),
    stop: () => window.removeEventListener('keydown', onKeydown),
  };
}
