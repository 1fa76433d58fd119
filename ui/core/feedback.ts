// App-wide toasts and confirmation dialogs, usable from any module (the API
// client and the router guard have no component to hang them on).
import { createDiscreteApi, dateZhCN, zhCN, type DiscreteApi } from 'naive-ui';
import { appThemeOverrides } from './theme';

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
  content: string;
  confirmText: string;
  dismissText?: string;
  /** A promise keeps the dialog open until it settles; false keeps it open. */
  onConfirm?: () => unknown;
}

export interface DialogHandle {
  destroy(): void;
}

let api: DiscreteApi<'message' | 'dialog'> | null = null;

function discrete(): DiscreteApi<'message' | 'dialog'> {
  api ??= createDiscreteApi(['message', 'dialog'], {
    configProviderProps: { locale: zhCN, dateLocale: dateZhCN, themeOverrides: appThemeOverrides },
    messageProviderProps: { placement: 'top', duration: TOAST_DURATION_MS },
  });
  return api;
}

/** Creates the toast and dialog hosts; called once at start-up. */
export function setupFeedback(): void {
  discrete();
}

function show(kind: ToastKind, text: string, options: ToastOptions = {}): ToastHandle {
  const duration = options.duration ?? TOAST_DURATION_MS;
  return discrete().message[kind](text, { duration });
}

export const toast = {
  success: (text: string, options?: ToastOptions) => show('success', text, options),
  warning: (text: string, options?: ToastOptions) => show('warning', text, options),
  error: (text: string, options?: ToastOptions) => show('error', text, options),
  info: (text: string, options?: ToastOptions) => show('info', text, options),
  loading: (text: string, options?: ToastOptions) => show('loading', text, options),
};

function openDialog(kind: 'warning' | 'success', options: DialogOptions): DialogHandle {
  const handle = discrete().dialog[kind]({
    title: options.title,
    content: options.content,
    positiveText: options.confirmText,
    negativeText: options.dismissText,
    onPositiveClick: () => {
      const result = options.onConfirm?.();
      if (!(result instanceof Promise)) return result !== false;
      // Busy until the action settles; a failed action closes like a finished one.
      handle.loading = true;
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
        });
    },
  });
  return handle;
}

export const dialog = {
  warning: (options: DialogOptions) => openDialog('warning', options),
  success: (options: DialogOptions) => openDialog('success', options),
};
