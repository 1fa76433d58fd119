// What a person sees and does on the desk.
import type { Page } from 'playwright-core';
import { UI_ORIGIN } from './browser';
import { loginPage } from './login-page';
import { ACCOUNTS } from './service';

export const DESK_VIEWPORT = { width: 1200, height: 800 };

export const API_PATHS = {
  snapshot: '/api/v1/desktop/dining-tables/categories-with-tables',
  statistics: '/api/v1/desktop/dining-tables/statistics',
  daily: '/api/v1/desktop/reservations/daily',
} as const;

export interface DeskCard {
  code: string;
  status: string;
  badge: string;
}

/** A local date as the desk writes it. */
export const keyOf = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

/** The local date `days` from today as the desk writes it. */
export function dateKey(days = 0): string {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return keyOf(d);
}

export const deskPage = (page: Page) => ({
  card: (code: string) => page.locator('.table-card', { has: page.locator('.code', { hasText: new RegExp(`^${code}$`) }) }),
  /** A completed table's "查看详情", which lies beside its card. */
  detailButton: (code: string) =>
    page.locator('.table-slot', { has: page.locator('.code', { hasText: new RegExp(`^${code}$`) }) }).locator('button.more'),
  dayCell: (key: string) => page.locator(`.day-cell[data-key="${key}"]`),
  activeDay: () => page.locator('.day-cell.is-active').getAttribute('data-key'),
  total: () => page.locator('.legend-total').innerText(),

  async signIn(phone: string = ACCOUNTS.twoStores) {
    await page.setViewportSize(DESK_VIEWPORT);
    const login = loginPage(page);
    await login.open('/');
    await login.signIn(phone);
    await page.waitForURL(`${UI_ORIGIN}/`);
    await page.locator('.table-card').first().waitFor();
  },

  /** Every card on screen: its code, state and badge text, in screen order. */
  cards(): Promise<DeskCard[]> {
    return page.locator('.table-card').evaluateAll((cards) =>
      cards.map((card) => ({
        code: card.querySelector('.code')?.textContent ?? '',
        status: [...card.classList].find((c) => c.startsWith('is-'))?.slice(3) ?? '',
        badge: card.querySelector('.badge')?.textContent ?? '',
      })),
    );
  },

  /** Area heads as "name count". */
  areas(): Promise<string[]> {
    return page.locator('.area-head').evaluateAll((heads) =>
      heads.map((h) => `${h.querySelector('.area-name')?.textContent} ${h.querySelector('.area-count')?.textContent}`),
    );
  },

  stats(): Promise<string[]> {
    return page.locator('.stat-card').evaluateAll((cards) =>
      cards.map((c) => [c.querySelector('.label'), c.querySelector('.value'), c.querySelector('.pill')].map((e) => e?.textContent ?? '').join(' ').trim()),
    );
  },

  timeline(): Promise<string[]> {
    return page.locator('.tl-item').evaluateAll((items) =>
      items.map((i) => `${i.querySelector('.tl-time')?.textContent} ${i.querySelector('.tl-main')?.textContent} ${i.querySelector('.tl-status')?.textContent}`),
    );
  },

  /** Requests sent to one API path from now on. */
  countRequests(path: string): { count: () => number } {
    let count = 0;
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === path && r.method() === 'GET') count++;
    });
    return { count: () => count };
  },

  /** The window regains focus (the desk refreshes on it). */
  focusWindow: () => page.evaluate(() => window.dispatchEvent(new Event('focus'))),
});
