// The desk's header, filter bar and month card as a person uses them.
import type { Page } from 'playwright-core';

export const deskControls = (page: Page) => ({
  storeName: () => page.locator('.app-header .store-name').innerText(),
  userName: () => page.locator('.app-header .user-name').innerText(),
  userAvatar: () => page.locator('.app-header .user-avatar').innerText(),

  /** Chip texts of one group, the active one marked with a leading "*". */
  chips(group: 'meal' | 'area'): Promise<string[]> {
    return page.locator(`.${group}-chips .chip`).evaluateAll((chips) =>
      chips.map((c) => `${c.classList.contains('is-active') ? '*' : ''}${c.textContent?.trim()}`),
    );
  },
  chip: (group: 'meal' | 'area', text: string) => page.locator(`.${group}-chips .chip`, { hasText: text }),

  async openUserEntry(text: string) {
    await page.locator('.app-header .user').click();
    await page.locator('.n-dropdown-option', { hasText: text }).click();
  },

  /** The confirmation dialog's button. */
  dialogButton: (text: string) => page.locator('.notice-actions button', { hasText: text }),

  month: () => page.locator('.month-card .mc-month').innerText(),
  firstStripDay: () => page.locator('.day-cell').first().getAttribute('data-key'),
});
