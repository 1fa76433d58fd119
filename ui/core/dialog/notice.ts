// The app-wide confirmation and notice dialog: what it is asked to show, and
// what its confirm button does. Drawn by NoticeDialog.vue in the dialog frame.
import { ref, type VNodeChild } from 'vue';

export interface DialogOptions {
  title: string;
  /** Text, or a render function for content that changes while the dialog is open. */
  content: string | (() => VNodeChild);
  confirmText: string;
  dismissText?: string;
  /** The confirm action destroys something (cancelling a reservation): drawn in the danger style. */
  danger?: boolean;
  /** A promise keeps the dialog open until it settles; false keeps it open. */
  onConfirm?: () => unknown;
  /** While the confirm action runs, the dialog cannot be dismissed (for work that cannot be called back). */
  lockWhileBusy?: boolean;
  /** Runs once the dialog has closed, however it was closed. */
  onClosed?: () => void;
}

/**
 * The confirm button's work: runs the action and says whether the dialog
 * closes. A promise keeps it busy (and, with lockWhileBusy, locked against
 * dismissal) until it settles; a failed action closes like a finished one.
 */
export function createConfirmation(options: Pick<DialogOptions, 'onConfirm' | 'lockWhileBusy'>) {
  const busy = ref(false);
  const locked = ref(false);

  async function confirm(): Promise<boolean> {
    if (busy.value) return false;
    const result = options.onConfirm?.();
    if (!(result instanceof Promise)) return result !== false;
    busy.value = true;
    locked.value = options.lockWhileBusy === true;
    try {
      return (await result) !== false;
    } catch (error) {
      console.error('[dialog] confirm action failed:', error);
      return true;
    } finally {
      busy.value = false;
      locked.value = false;
    }
  }

  return { busy, locked, confirm };
}

export type Confirmation = ReturnType<typeof createConfirmation>;
