import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { audit, BLOCKING_IMPACTS, findings, report } from './support/axe';
import { deskControls } from './support/desk-controls';
import { deskDialogs } from './support/desk-dialogs';
import { deskPage } from './support/desk-page';
import { useBrowserPerTest } from './support/lifecycle';
import { loginPage } from './support/login-page';

let page: Page;

useBrowserPerTest((opened) => {
  page = opened;
});

/** Audits the page as it stands once toasts left and animations settled, and prints its figures; a serious or critical finding fails the test, after the test's other views were audited too. */
async function expectAccessible(name: string): Promise<void> {
  await page.evaluate(() => document.fonts.ready);
  // A half-faded text is measured half-faded: toasts (such as "登录成功") leave
  // first, whose fading out could meet the audit at any time, then entry
  // animations end.
  await page.waitForFunction(() => !document.querySelector('.n-message'), null, { timeout: 15_000 });
  await page.waitForTimeout(400);
  const results = await audit(page);
  console.log(report(name, results));
  const blocking = findings(results).filter((f) => BLOCKING_IMPACTS.includes(f.impact));
  expect.soft(blocking, name).toEqual([]);
}

/** Tabs forward until the element matching `selector` has the focus; fails if it is not in the tab order. */
async function tabTo(selector: string): Promise<void> {
  for (let presses = 0; presses < 120; presses++) {
    if (await page.evaluate((sel) => document.activeElement?.matches(sel) ?? false, selector)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`${selector} was not reached by Tab`);
}

/** The focused element shows the brand's ring, and Page Down scrolls it. */
async function expectRingAndKeyboardScroll(): Promise<void> {
  const ring = await page.evaluate(() => {
    const style = getComputedStyle(document.activeElement!);
    return `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}`;
  });
  expect(ring).toBe('solid 2px rgb(204, 74, 20)');
  const before = await page.evaluate(() => document.activeElement!.scrollTop);
  await page.keyboard.press('PageDown');
  await expect.poll(() => page.evaluate(() => document.activeElement!.scrollTop)).toBeGreaterThan(before);
}

async function openDesk(): Promise<void> {
  const desk = deskPage(page);
  await desk.signIn();
  await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
}

describe('accessibility (axe-core, WCAG 2.1 AA and best practices)', () => {
  it('sign-in page', async () => {
    await loginPage(page).open('/');
    await page.locator('.captcha-img').waitFor();
    await expectAccessible('sign-in');
  });

  it('desk, all tables and by area', async () => {
    await openDesk();
    await expectAccessible('desk, all tables');
    // Colour is never the only sign of a state: each card and timeline row says it in words.
    const words: Record<string, string> = { free: '可预订', booked: '已预订', seated: '已到店', completed: '已完成' };
    const cards = await deskPage(page).cards();
    expect(new Set(cards.map((c) => c.status))).toEqual(new Set(Object.keys(words)));
    expect(cards.filter((c) => c.badge !== words[c.status])).toEqual([]);
    const timeline = await deskPage(page).timeline();
    expect(timeline.length).toBeGreaterThan(0);
    expect(timeline.filter((row) => !/(已预订|已到店|已完成)$/.test(row))).toEqual([]);

    await page.locator('.mode-btn').click();
    await page.locator('.area-chips .chip').first().waitFor();
    await expectAccessible('desk, by area');
  });

  it('the table overview, the timeline and the day list scroll by keyboard and show the brand ring', async () => {
    await openDesk();
    await tabTo('.overview-body');
    await expectRingAndKeyboardScroll();
    await tabTo('.tl-list');
    await expectRingAndKeyboardScroll();
    await page.locator('.tl-more').click();
    await deskDialogs(page).list.locator('.rl-row').first().waitFor();
    await tabTo('.rl-table');
    await expectRingAndKeyboardScroll();
  });

  it('booking dialog and its table picker', async () => {
    await openDesk();
    const dialogs = deskDialogs(page);
    await deskPage(page).card('A06').click();
    await expect.poll(() => dialogs.tableLine.innerText()).toContain('A06');
    await expectAccessible('booking dialog');
    await dialogs.tableLine.click();
    await page.locator('.table-picker').waitFor();
    await expectAccessible('booking dialog, table picker');
  });

  it('detail dialog: booked, editing, seated', async () => {
    await openDesk();
    const desk = deskPage(page);
    const dialogs = deskDialogs(page);
    await desk.card('A01').click();
    await dialogs.detail.waitFor();
    await expectAccessible('detail dialog, booked');
    await dialogs.action('编辑').click();
    await expectAccessible('detail dialog, editing');
    await page.keyboard.press('Escape');
    await dialogs.detail.waitFor({ state: 'detached' });
    await desk.card('A02').click();
    await dialogs.detail.waitFor();
    await expectAccessible('detail dialog, seated');
  });

  it('day list, profile and confirmation dialogs', async () => {
    await openDesk();
    const dialogs = deskDialogs(page);
    await page.locator('.tl-more').click();
    await dialogs.list.locator('.rl-row, .rl-empty').first().waitFor();
    await expectAccessible('day list dialog');
    await page.keyboard.press('Escape');
    await dialogs.list.waitFor({ state: 'detached' });

    const controls = deskControls(page);
    await controls.openUserEntry('个人资料');
    await page.locator('.profile-modal').waitFor();
    await expectAccessible('profile dialog');
    await page.keyboard.press('Escape');
    await page.locator('.profile-modal').waitFor({ state: 'detached' });

    await controls.openUserEntry('退出登录');
    await dialogs.notice.waitFor();
    await expectAccessible('confirmation dialog');
  });
});
