// What the desk notices by itself: guests who are late, reservations made or
// cancelled at another desk, a phone already booked that day, the keyboard,
// and a connection that is lost and found again.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { audit, BLOCKING_IMPACTS, findings, report } from './support/axe';
import { deskDialogs } from './support/desk-dialogs';
import { API_PATHS, dateKey, deskPage } from './support/desk-page';
import { useBrowserPerTest } from './support/lifecycle';
import { toastTexts } from './support/login-page';
import { ACCOUNTS, CAPTCHA, DEMO_PASSWORD, service } from './support/service';

let page: Page;
let desk: ReturnType<typeof deskPage>;
let dialogs: ReturnType<typeof deskDialogs>;

useBrowserPerTest((opened) => {
  page = opened;
  desk = deskPage(page);
  dialogs = deskDialogs(page);
});

interface Envelope<T> {
  code: number;
  data: T;
}

async function call<T>(method: string, path: string, token: string, body?: unknown): Promise<T> {
  const response = await service.api(method, path, token, body);
  const envelope = (await response.json()) as Envelope<T>;
  if (envelope.code !== 0) throw new Error(`${method} ${path}: ${JSON.stringify(envelope)}`);
  return envelope.data;
}

/** Another client of the same account: its own sign-in, its own token. */
async function otherClient(): Promise<string> {
  const captcha = await call<{ captchaId: string }>('GET', '/desktop/auth/captcha', '');
  const login = await call<{ token: string }>('POST', '/desktop/auth/login', '', {
    phone: ACCOUNTS.twoStores,
    password: DEMO_PASSWORD,
    captchaId: captcha.captchaId,
    captchaCode: CAPTCHA,
  });
  return login.token;
}

interface Context {
  token: string;
  restaurantId: number;
  mealPeriodId: number;
  tableId: (code: string) => Promise<number>;
}

/** The store and meal period the desk shows first, seen by another client. */
async function deskContext(): Promise<Context> {
  const token = await otherClient();
  const me = await call<{ restaurants: Array<{ id: number; mealPeriods: Array<{ meal_period_id: number; is_default: boolean }> }>; defaultRestaurantId: number }>(
    'GET', '/desktop/auth/me', token);
  const restaurant = me.restaurants.find((r) => r.id === me.defaultRestaurantId)!;
  const mealPeriodId = restaurant.mealPeriods.find((m) => m.is_default)!.meal_period_id;
  return {
    token,
    restaurantId: restaurant.id,
    mealPeriodId,
    async tableId(code) {
      const tables = await call<Array<{ id: number; name: string }>>(
        'GET', `/desktop/dining-tables/list?restaurantId=${restaurant.id}&date=${dateKey()}&mealPeriodId=${mealPeriodId}`, token);
      return tables.find((t) => t.name === code)!.id;
    },
  };
}

async function bookElsewhere(context: Context, code: string, time: string, guest = '张先生', phone = '13912340000'): Promise<void> {
  await call('POST', '/desktop/reservations', context.token, {
    restaurantId: context.restaurantId,
    tableId: await context.tableId(code),
    customerName: guest,
    customerPhone: phone,
    reservationDate: dateKey(),
    reservationTime: time,
    mealPeriodId: context.mealPeriodId,
    partySize: 4,
    sendSms: false,
  });
}

const hhmm = (d: Date) => `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;

/** Requests of the desk's API from now on, as "METHOD path". */
function apiRequests(): string[] {
  const seen: string[] = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname.startsWith('/api/') && r.method() !== 'OPTIONS') seen.push(`${r.method()} ${url.pathname}`);
  });
  return seen;
}

describe('a reservation made at another desk', () => {
  it('shows and is announced after a manual refresh, which asks for nothing more than a refresh did', async () => {
    const context = await deskContext();
    await desk.signIn();
    await page.waitForTimeout(500); // the desk's first loads are over
    await bookElsewhere(context, 'A04', '18:30');

    const requests = apiRequests();
    await page.keyboard.press('F5');
    await expect.poll(() => toastTexts(page)).toContainEqual(expect.stringContaining('新预订：A04 · 18:30 · 张先生 · 4 人'));
    expect(await desk.card('A04').getAttribute('class')).toContain('is-booked');
    expect(await desk.card('A04').getAttribute('class')).toContain('is-highlighted');
    await page.waitForTimeout(500);
    // One refresh: the snapshot, the statistics and the day's list, once each.
    expect(requests.sort()).toEqual([`GET ${API_PATHS.snapshot}`, `GET ${API_PATHS.daily}`, `GET ${API_PATHS.statistics}`].sort());

    // Its "查看" opens the table's detail.
    await page.locator('.toast-action').first().click();
    await expect.poll(() => dialogs.detail.locator('.td-code').innerText().catch(() => '')).toBe('A04');
  });

  it('a cancellation elsewhere is announced; this desk\'s own booking and cancellation are not', async () => {
    const context = await deskContext();
    await desk.signIn();
    await page.waitForTimeout(500);

    // This desk books A06 itself.
    await desk.card('A06').click();
    await dialogs.guest.fill('李女士');
    await dialogs.phone.fill('13955550000');
    await dialogs.submit.click();
    await dialogs.noticeButton('知道了').click();
    await page.locator('.notice-dialog').waitFor({ state: 'detached' }); // no shortcut while a dialog is open
    await expect.poll(async () => (await desk.card('A06').getAttribute('class')) ?? '').toContain('is-booked');

    // Another desk cancels A01's reservation.
    const day = await call<{ list: Array<{ id: number; status: number; diningTable: { name: string }; reservationTime: string }> }>(
      'GET', `/desktop/reservations/daily?restaurantId=${context.restaurantId}&date=${dateKey()}`, context.token);
    const a01 = day.list.find((r) => r.diningTable.name === 'A01' && r.status === 1)!;
    await call('PUT', `/desktop/reservations/${a01.id}/cancel`, context.token);

    await page.keyboard.press('F5');
    await expect.poll(() => toastTexts(page)).toContainEqual(expect.stringContaining(`已取消：A01 · ${a01.reservationTime.slice(0, 5)}`));

    // This desk cancels A06 itself.
    await desk.card('A06').click();
    await dialogs.action('取消预订').click();
    await dialogs.noticeButton('确定取消').click();
    await page.locator('.notice-dialog').waitFor({ state: 'detached' });
    await expect.poll(async () => (await desk.card('A06').getAttribute('class')) ?? '').toContain('is-free');
    await page.keyboard.press('F5');
    await page.waitForTimeout(1500);
    expect((await toastTexts(page)).filter((t) => t.includes('新预订：A06') || t.includes('已取消：A06'))).toEqual([]);
  });

  it('with only the live refresh, the announcement follows within its period (figure printed)', async () => {
    const context = await deskContext();
    await desk.signIn();
    await page.waitForTimeout(500);
    const start = Date.now();
    await bookElsewhere(context, 'A04', '19:00', '赵先生', '13912340001');
    await expect
      .poll(() => toastTexts(page), { timeout: 45_000, interval: 250 })
      .toContainEqual(expect.stringContaining('新预订：A04 · 19:00 · 赵先生 · 4 人'));
    console.log(`[figure] reservation made elsewhere to its announcement, live refresh only: ${((Date.now() - start) / 1000).toFixed(1)} s`);
  }, 60_000);
});

describe('late guests', () => {
  it('a booking past its time shows on its card, in the timeline and in the header\'s list', async () => {
    const past = new Date(Date.now() - 40 * 60_000);
    if (past.getDate() !== new Date().getDate()) return; // just after midnight nothing of today can be late
    const context = await deskContext();
    await bookElsewhere(context, 'A04', hhmm(past), '钱先生', '13912340002');
    await desk.signIn();

    const card = desk.card('A04');
    await expect.poll(() => card.locator('.late').innerText().catch(() => '')).toMatch(/^迟到 (40|41) 分钟$/);
    expect(await card.getAttribute('class')).toContain('is-booked');
    expect(await card.locator('.badge').innerText()).toBe('已预订');
    const row = page.locator('.tl-item', { has: page.locator('.tl-main', { hasText: '钱先生 · A04' }) });
    expect(await row.getAttribute('class')).toContain('is-late');

    const count = await page.locator('.btn-late').innerText();
    expect(count).toMatch(/^迟到 \d+$/);
    await page.locator('.btn-late').click();
    const entry = page.locator('.late-row', { has: page.locator('.late-code', { hasText: /^A04$/ }) });
    await entry.waitFor();
    expect(await page.locator('.late-row').count()).toBe(Number(count.slice(3)));
    await entry.click();
    await expect.poll(() => dialogs.detail.locator('.td-code').innerText().catch(() => '')).toBe('A04');
  });

  it('a longer grace time, set in the user menu and kept for the user, leaves the guest on time', async () => {
    const past = new Date(Date.now() - 20 * 60_000);
    if (past.getDate() !== new Date().getDate()) return;
    const context = await deskContext();
    await bookElsewhere(context, 'A04', hhmm(past), '孙先生', '13912340003');
    await desk.signIn();
    await desk.card('A04').locator('.late').waitFor();

    await page.locator('.user').click();
    await page.locator('.n-dropdown-option', { hasText: '迟到提醒设置' }).click();
    const grace = page.getByLabel('宽限分钟数');
    await grace.fill('30');
    await page.locator('.ls-btn', { hasText: '保存' }).click();
    await expect.poll(() => desk.card('A04').locator('.late').count()).toBe(0);

    await page.reload();
    await desk.card('A04').waitFor();
    await page.waitForTimeout(500);
    expect(await desk.card('A04').locator('.late').count()).toBe(0);
  });
});

describe('a phone already booked that day', () => {
  it('is named under the booking\'s phone field without blocking it, and an edit does not warn about itself', async () => {
    await desk.signIn();
    const context = await deskContext();
    const day = await call<{ list: Array<{ status: number; customerPhone: string; diningTable: { name: string }; reservationTime: string; mealPeriodName: string }> }>(
      'GET', `/desktop/reservations/daily?restaurantId=${context.restaurantId}&date=${dateKey()}`, context.token);
    const booked = day.list.find((r) => r.status === 1 && r.diningTable.name === 'A01')!;

    await desk.card('A04').click();
    await dialogs.guest.fill('周先生');
    await dialogs.phone.fill(booked.customerPhone);
    const warning = page.locator('.bm-phone-warning');
    await expect.poll(() => warning.innerText().catch(() => '')).toContain(
      `该手机号当天已有预订：A01 · ${booked.reservationTime.slice(0, 5)} ${booked.mealPeriodName}`);
    expect(await dialogs.submit.isEnabled()).toBe(true);
    await dialogs.phone.fill('13900009999');
    await expect.poll(() => warning.count()).toBe(0);
    await page.keyboard.press('Escape');

    await desk.card('A01').click();
    await dialogs.action('编辑').click();
    await page.waitForTimeout(300);
    expect(await page.locator('.detail-modal .phone-warning').count()).toBe(0);
  });
});

describe('shortcuts', () => {
  it('move the day and the meal period, open the booking, the day list and the list of shortcuts; never while typing or in a dialog', async () => {
    await desk.signIn();
    await page.evaluate(() => ((window as unknown as { notReloaded: boolean }).notReloaded = true));
    await page.keyboard.press('ArrowRight');
    await expect.poll(() => desk.activeDay()).toBe(dateKey(1));
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft'); // no day before today
    await expect.poll(() => desk.activeDay()).toBe(dateKey(0));
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('t');
    await expect.poll(() => desk.activeDay()).toBe(dateKey(0));

    const meals = await page.locator('.meal-chips .chip').allInnerTexts();
    await page.keyboard.press('2');
    await expect.poll(() => page.locator('.meal-chips .chip.is-active').innerText()).toBe(meals[1]);

    await page.keyboard.press('F5');
    await page.keyboard.press('Control+f');
    await dialogs.list.waitFor();
    expect(await page.evaluate(() => (window as unknown as { notReloaded?: boolean }).notReloaded)).toBe(true);
    await page.keyboard.press('ArrowRight'); // in a dialog: nothing
    await page.keyboard.press('Escape');
    await dialogs.list.waitFor({ state: 'hidden' });
    expect(await desk.activeDay()).toBe(dateKey(0));

    await page.keyboard.press('n');
    await dialogs.booking.waitFor();
    await dialogs.guest.fill('tn'); // typing: no shortcut
    expect(await dialogs.guest.inputValue()).toBe('tn');
    expect(await desk.activeDay()).toBe(dateKey(0));
    await page.keyboard.press('Escape');
    await dialogs.booking.waitFor({ state: 'hidden' });

    await page.keyboard.press('?');
    const help = page.locator('.shortcuts-modal');
    await help.waitFor();
    expect(await help.locator('dt').allInnerTexts()).toEqual(['← / →', 'T', '1–9', 'N', 'Ctrl+F', 'F5', '?']);
  });
});

describe('the connection banner', () => {
  it('says the connection is lost with the last sync time, keeps the tables, and goes after 立即重试 once the service answers', async () => {
    await desk.signIn();
    const synced = hhmm(new Date());
    const before = await desk.cards();
    await page.route('**/api/v1/**', (route) => route.abort('connectionrefused'));
    await page.keyboard.press('F5');
    const banner = page.locator('.connection-banner');
    await banner.waitFor();
    expect(await banner.locator('.cb-text').innerText()).toMatch(new RegExp(`^网络连接中断，正在重试… 上次同步 (${synced}|\\d{2}:\\d{2})$`));
    expect(await desk.cards()).toEqual(before);

    await page.unroute('**/api/v1/**');
    await banner.locator('button', { hasText: '立即重试' }).click();
    await banner.waitFor({ state: 'hidden' });
    expect(await desk.cards()).toEqual(before);
  });
});

describe('accessibility of what the desk notices (axe-core, WCAG 2.1 AA)', () => {
  async function expectAccessible(name: string): Promise<void> {
    await page.waitForTimeout(400); // entry animations settle
    const results = await audit(page);
    console.log(report(name, results));
    expect.soft(findings(results).filter((f) => BLOCKING_IMPACTS.includes(f.impact)), name).toEqual([]);
  }

  it('the late label and count, their list, the settings, the shortcuts and the banner', async () => {
    const past = new Date(Date.now() - 40 * 60_000);
    if (past.getDate() === new Date().getDate()) await bookElsewhere(await deskContext(), 'A04', hhmm(past), '吴先生', '13912340004');
    await desk.signIn();
    await page.route('**/api/v1/**', (route) => route.abort('connectionrefused'));
    await page.keyboard.press('F5');
    await page.locator('.connection-banner').waitFor();
    await expectAccessible('desk with a late guest and the connection banner');
    await page.unroute('**/api/v1/**');

    if (await page.locator('.btn-late').count()) {
      await page.locator('.btn-late').click();
      await page.locator('.late-modal').waitFor();
      await expectAccessible('late guests');
      await page.keyboard.press('Escape');
      await page.locator('.late-modal').waitFor({ state: 'detached' });
    }
    await page.locator('.user').click();
    await page.locator('.n-dropdown-option', { hasText: '迟到提醒设置' }).click();
    await page.locator('.late-settings-modal').waitFor();
    await expectAccessible('late-guest settings');
    await page.keyboard.press('Escape');
    await page.locator('.late-settings-modal').waitFor({ state: 'detached' });
    await page.keyboard.press('?');
    await page.locator('.shortcuts-modal').waitFor();
    await expectAccessible('shortcuts');
  });
});
