// App-wide toasts and confirmation dialogs, usable from any module (the API
// client and the router guard have no component to hang them on). The widget
// set behind them loads on first use or when prefetched; whatever is asked for
// before it has loaded appears once it has, unless its handle was destroyed.
import type { VNodeChild } from 'vue';
import type { FeedbackWidgets } from './feedback-widgets';

export const TOAST_DURATION_MS = 3000;

export interface ToastOptions {
  /** Milliseconds on screen; 0 keeps the toast until its handle removes it. */
  duration?: number;
}

export interface ToastHandle {
  destroy(): void;
}

export type ToastKind = 'success' | 'warning' | 'error' | 'info' | 'loading';

export interface DialogOptions {
  title: string;
  /** Text, or a render function for content that changes while the dialog is open. */
  content: string | (() => VNodeChild);
  confirmText: string;
  dismissText?: string;
  /** A promise keeps the dialog open until it settles; false keeps it open. */
  onConfirm?: () => unknown;
  /** While the confirm action runs, the dialog cannot be dismissed (for work that cannot be called back). */
  lockWhileBusy?: boolean;
  /** Runs once the dialog has closed, however it was closed. */
  onClosed?: () => void;
}

export interface DialogHandle {
  destroy(): void;
}

let widgets: FeedbackWidgets | null = null;
let loading: Promise<FeedbackWidgets> | null = null;

function loadWidgets(): Promise<FeedbackWidgets> {
  loading ??= import('./feedback-widgets')
    .then((module) => (widgets = module.createFeedbackWidgets(TOAST_DURATION_MS)))
    .catch((error: unknown) => {
      loading = null; // the next toast tries again
      throw error;
    });
  return loading;
}

/** Starts loading the toast and dialog hosts ahead of their first use. */
export function prefetchFeedback(): void {
  loadWidgets().catch((error: unknown) => console.warn('[feedback] toast and dialog hosts did not load:', error));
}

/** Opens a toast or dialog now when the widget set is there, else once it is. */
function whenLoaded(open: (widgets: FeedbackWidgets) => { destroy(): void }): { destroy(): void } {
  let shown: { destroy(): void } | null = null;
  let destroyed = false;
  const show = (loaded: FeedbackWidgets) => {
    if (!destroyed) shown = open(loaded);
  };
  if (widgets) show(widgets);
  else loadWidgets().then(show, (error: unknown) => console.error('[feedback] toast and dialog hosts did not load:', error));
  return {
    destroy() {
      destroyed = true;
      shown?.destroy();
      shown = null;
    },
  };
}

function show(kind: ToastKind, text: string, options: ToastOptions = {}): ToastHandle {
  const duration = options.duration ?? TOAST_DURATION_MS;
  return whenLoaded((loaded) => loaded.message[kind](text, { duration }));
}

export const toast = {
  success: (text: string, options?: ToastOptions) => show('success', text, options),
  warning: (text: string, options?: ToastOptions) => show('warning', text, options),
  error: (text: string, options?: ToastOptions) => show('error', text, options),
  info: (text: string, options?: ToastOptions) => show('info', text, options),
  loading: (text: string, options?: ToastOptions) => show('loading', text, options),
};

type DialogReactive = ReturnType<FeedbackWidgets['dialog']['success']>;

/** A locked dialog has no close button or dismiss button and ignores Esc and the mask. */
function setLocked(handle: DialogReactive, locked: boolean): void {
  handle.closable = !locked;
  handle.closeOnEsc = !locked;
  handle.maskClosable = !locked;
  handle.negativeButtonProps = locked ? { disabled: true } : undefined;
}

function openDialog(kind: 'warning' | 'success', options: DialogOptions): DialogHandle {
  return whenLoaded((loaded) => {
    const handle = loaded.dialog[kind]({
      title: options.title,
      content: options.content,
      positiveText: options.confirmText,
      negativeText: options.dismissText,
      onAfterLeave: options.onClosed,
      onPositiveClick: () => {
        const result = options.onConfirm?.();
        if (!(result instanceof Promise)) return result !== false;
        // Busy until the action settles; a failed action closes like a finished one.
        handle.loading = true;
        if (options.lockWhileBusy) setLocked(handle, true);
        return result
          .then(
            (value) => value !== false,
            (error: unknown) => {
              console.error('[dialog] confirm action failed:', error);
              return true;
            },
          )
          .finally(() => {
            handle.loading = false;
            if (options.lockWhileBusy) setLocked(handle, false);
          });
      },
    });
    return handle;
  });
}

export const dialog = {
  warning: (options: DialogOptions) => openDialog('warning', options),
  success: (options: DialogOptions) => openDialog('success', options),
};
