// App-wide toasts and confirmation dialogs, usable from any module (the API
// client and the router guard have no component to hang them on). The widget
// set behind them loads on first use or when prefetched; whatever is asked for
// before it has loaded appears once it has, unless its handle was destroyed.
import type { DialogOptions } from './dialog/notice';
import type { FeedbackWidgets, ToastAction } from './feedback-widgets';

export type { DialogOptions, ToastAction };

export const TOAST_DURATION_MS = 3000;

export interface ToastOptions {
  /** Milliseconds on screen; 0 keeps the toast until its handle removes it. */
  duration?: number;
}

export interface ToastHandle {
  destroy(): void;
}

export type ToastKind = 'success' | 'warning' | 'error' | 'info' | 'loading';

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
  /** An info toast with a button that runs `action` and removes the toast. */
  withAction: (text: string, action: ToastAction, options: ToastOptions = {}) =>
    whenLoaded((loaded) => loaded.actionToast(text, action, options.duration ?? TOAST_DURATION_MS)),
};

// Both kinds are drawn in the one dialog frame; a confirmation that destroys
// something asks for the danger style.
function openDialog(options: DialogOptions): DialogHandle {
  return whenLoaded((loaded) => loaded.openNotice(options));
}

export const dialog = {
  warning: openDialog,
  success: openDialog,
};
