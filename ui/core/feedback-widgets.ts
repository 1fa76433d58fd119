// The widget set's toast host and the modal host of the confirmation dialogs.
// Loaded on its own, after the window is shown, so that the sign-in page's
// first paint does not wait for it.
import { createDiscreteApi, dateZhCN, zhCN } from 'naive-ui';
import { h } from 'vue';
import NoticeDialog from './dialog/NoticeDialog.vue';
import { createConfirmation, type DialogOptions } from './dialog/notice';
import { appThemeOverrides } from './theme';

export interface ToastAction {
  text: string;
  run: () => void;
}

export function createFeedbackWidgets(toastDurationMs: number) {
  const { message, modal } = createDiscreteApi(['message', 'modal'], {
    configProviderProps: { locale: zhCN, dateLocale: dateZhCN, themeOverrides: appThemeOverrides },
    messageProviderProps: { placement: 'top', duration: toastDurationMs, to: toastRegion() },
  });

  /**
   * A confirmation or notice in the dialog frame; Esc, the mask and "dismiss"
   * close it unless it is locked, or stop its running action when that can be stopped.
   */
  function openNotice(options: DialogOptions): { destroy(): void } {
    const confirmation = createConfirmation(options);
    const dismiss = () => {
      if (confirmation.dismiss()) handle.destroy();
    };
    const handle = modal.create({
      transformOrigin: 'center',
      maskClosable: false,
      closeOnEsc: false,
      onMaskClick: dismiss,
      onEsc: dismiss,
      onAfterLeave: options.onClosed,
      render: () =>
        h(NoticeDialog, {
          title: options.title,
          content: options.content,
          confirmText: options.confirmText,
          dismissText: confirmation.dismissText.value,
          danger: options.danger,
          busy: confirmation.busy.value,
          locked: confirmation.locked.value,
          onConfirm: () => {
            void confirmation.confirm().then((closes) => {
              if (closes) handle.destroy();
            });
          },
          onDismiss: dismiss,
        }),
    });
    return handle;
  }

  /** An info toast with one button beside its text; the button runs its action and removes the toast. */
  function actionToast(text: string, action: ToastAction, duration: number): { destroy(): void } {
    const handle = message.info(
      () =>
        h('span', { class: 'toast-with-action' }, [
          text,
          h(
            'button',
            {
              type: 'button',
              class: 'toast-action',
              onClick: () => {
                handle.destroy();
                action.run();
              },
            },
            action.text,
          ),
        ]),
      { duration },
    );
    return handle;
  }

  return { message, openNotice, actionToast };
}

export type FeedbackWidgets = ReturnType<typeof createFeedbackWidgets>;

/** The toasts' container: a status region, so that screen readers read each toast out. */
function toastRegion(): HTMLElement {
  const region = document.createElement('div');
  region.setAttribute('role', 'status');
  document.body.append(region);
  return region;
}
