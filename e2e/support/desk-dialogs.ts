// What a person sees and does in the desk's dialogs: booking, table detail,
// day list, and the confirmations and toasts around them.
import type { Page } from 'playwright-core';

export const DIALOG_API = {
  tree: '/api/v1/desktop/dining-tables/tree',
  create: '/api/v1/desktop/reservations',
  snapshot: '/api/v1/desktop/dining-tables/categories-with-tables',
  list: '/api/v1/desktop/dining-tables/list',
  statistics: '/api/v1/desktop/dining-tables/statistics',
  daily: '/api/v1/desktop/reservations/daily',
} as const;

export const deskDialogs = (page: Page) => {
  const booking = page.locator('.booking-modal');
  const detail = page.locator('.detail-modal');
  const list = page.locator('.list-modal');
  /** The app-wide confirmation or success dialog on top. */
  const notice = page.locator('.notice-dialog').last();

  return {
    booking,
    detail,
    list,
    notice,
    guest: booking.getByPlaceholder('请输入客人称呼'),
    phone: booking.getByPlaceholder('请输入客人联系方式'),
    remark: booking.getByPlaceholder('请输入备注'),
    submit: booking.locator('.bm-submit'),
    tableLine: booking.locator('.bm-table-line'),
    chip: (code: string) => page.locator('.tp-chip', { has: page.locator('.tp-code', { hasText: new RegExp(`^${code}$`) }) }),
    tab: (name: string) => page.locator('.tp-tab', { hasText: name }),
    action: (text: string) => detail.locator('.td-actions button', { hasText: new RegExp(`^${text}$`) }),
    detailField: (placeholder: string) => detail.getByPlaceholder(placeholder),
    noticeButton: (text: string) => page.locator('.notice-dialog').last().locator('.notice-actions button', { hasText: text }),

    /** Every request to `path` from now on, with its method, query and body. */
    record(path: string) {
      const seen: Array<{ method: string; query: Record<string, string>; body: unknown }> = [];
      page.on('request', (r) => {
        const url = new URL(r.url());
        if (url.pathname !== path || r.method() === 'OPTIONS') return;
        seen.push({ method: r.method(), query: Object.fromEntries(url.searchParams), body: r.postDataJSON() });
      });
      return seen;
    },

    toasts: () => page.locator('.n-message__content').allInnerTexts(),
  };
};
