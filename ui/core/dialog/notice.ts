// The app-wide confirmation and notice dialog: what it is asked to show, and
// what its confirm button does. Drawn by NoticeDialog.vue in the dialog frame.
import { computed, ref, type VNodeChild } from 'vue';

/** A confirm action that can be stopped while it runs (a download). */
export interface BusyCancel {
  /** The dismiss button's text meanwhile, e.g. "取消下载". */
  text: string;
  /** Whether it can still be stopped; read reactively. */
  available: () => boolean;
  /** Asks the action to stop; its promise then settles and closes the dialog. */
  cancel: () => void;
}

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
  /**
   * While the confirm action runs and can still be stopped, dismissing (the
   * dismiss button, the close button, Esc) stops it instead of closing.
   */
  cancelWhileBusy?: BusyCancel;
  /** Runs once the dialog has closed, however it was closed. */
  onClosed?: () => void;
}

/**
 * The confirm button's work: runs the action and says whether the dialog
 * closes. A promise keeps it busy (and, with lockWhileBusy, locked against
 * dismissal) until it settles; a failed action closes like a finished one.
 * While busy, an action that can be stopped (cancelWhileBusy) turns dismissal
 * into stopping it.
 */
export function createConfirmation(
  options: Pick<DialogOptions, 'onConfirm' | 'lockWhileBusy' | 'cancelWhileBusy' | 'dismissText'>,
) {
  const busy = ref(false);
  const cancellable = computed(() => busy.value && options.cancelWhileBusy?.available() === true);
  const locked = computed(
    () => busy.value && !cancellable.value && (options.lockWhileBusy === true || options.cancelWhileBusy !== undefined),
  );
  const dismissText = computed(() =>
    busy.value && options.cancelWhileBusy ? options.cancelWhileBusy.text : (options.dismissText ?? ''),
  );

  async function confirm(): Promise<boolean> {
    if (busy.value) return false;
    const result = options.onConfirm?.();
    if (!(result instanceof Promise)) return result !== false;
    busy.value = true;
    try {
      return (await result) !== false;
    } catch (error) {
      console.error('[dialog] confirm action failed:', error);
      return true;
    } finally {
      busy.value = false;
    }
  }

  /** The dismiss button, the close button or Esc: true when the dialog closes now. */
  function dismiss(): boolean {
    if (cancellable.value) {
      options.cancelWhileBusy!.cancel();
      return false;
    }
    return !locked.value;
  }

  return { busy, locked, dismissText, confirm, dismiss };
}

export type Confirmation = ReturnType<typeof createConfirmation>;
