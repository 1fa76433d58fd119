// The widget set's toast and dialog hosts. Loaded on its own, after the window
// is shown, so that the sign-in page's first paint does not wait for it.
import { createDiscreteApi, dateZhCN, zhCN } from 'naive-ui';
import { appThemeOverrides } from './theme';

export function createFeedbackWidgets(toastDurationMs: number) {
  return createDiscreteApi(['message', 'dialog'], {
    configProviderProps: { locale: zhCN, dateLocale: dateZhCN, themeOverrides: appThemeOverrides },
    messageProviderProps: { placement: 'top', duration: toastDurationMs },
  });
}

export type FeedbackWidgets = ReturnType<typeof createFeedbackWidgets>;
