// The booking dialog's keyboard: Enter in a field submits, unless it confirms
// a popup or an input method's candidate; Esc in an open popover closes only
// that popover. And the focus, which goes back where it was on closing.
import { nextTick } from 'vue';

export interface BookingKeysInputs {
  /** Whether a popup (the date, the tables, the time panel) is open. */
  popupOpen: () => boolean;
  /** Closes an open popover, putting the keyboard back on its trigger; false when none was open. */
  closePopover: () => boolean;
  submit: () => void;
}

export function createBookingKeys({ popupOpen, closePopover, submit }: BookingKeysInputs) {
  // Whether a popup was open when the key went down, before the popup's own
  // handler closed it: Enter that confirms a popup is no submit.
  let popupOpenAtKeydown = false;

  return {
    onKeydownCapture(): void {
      popupOpenAtKeydown = popupOpen();
    },
    onKeydown(event: KeyboardEvent): void {
      if (event.key === 'Escape') {
        if (closePopover()) event.stopPropagation();
        return;
      }
      if (event.key !== 'Enter' || event.isComposing || event.keyCode === 229 || popupOpenAtKeydown) return;
      // Buttons, chips, the switch and the multi-line remark keep their own Enter.
      if (!(event.target instanceof HTMLInputElement)) return;
      event.preventDefault();
      submit();
    },
  };
}

/**
 * Where the keyboard was before the dialog opened, and goes back on closing.
 * The widget's focus trap remembers only the first opening's, as the dialog
 * stays drawn between openings.
 */
export function createFocusReturn() {
  let back: HTMLElement | null = null;
  return {
    remember(): void {
      back = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    },
    restore(): void {
      const target = back;
      back = null;
      void nextTick(() => {
        if (target?.isConnected) target.focus({ preventScroll: true });
      });
    },
  };
}
