// What the desk shows while a read fails or is slow: a failure as a failure
// and a load as a load, never an empty or an earlier state passed off as true.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { API_PATHS, deskPage, DESK_VIEWPORT, dateKey } from './support/desk-page';
import { useBrowserPerTest } from './support/lifecycle';
import { loginPage, toastTexts } from './support/login-page';
import { ACCOUNTS, service } from './support/service';
import { UI_ORIGIN } from './support/browser';

const CATEGORIES = '/api/v1/desktop/dining-tables/categories';

let page: Page;
let desk: ReturnType<typeof deskPage>;

/** Signs in and waits for the desk, whatever its tables show. */
async function signInToDesk(phone: string = ACCOUNTS.twoStores): Promise<void> {
  await page.setViewportSize(DESK_VIEWPORT);
  const login = loginPage(page);
  await login.open('/');
  await login.signIn(phone);
  await page.waitForURL(`${UI_ORIGIN}/`);
  await page.locator('.table-overview').waitFor();
}

/** Each failure in place of tables: its text and its action. */
const failures = async () => (await page.locator('.load-failed').allTextContents()).map((t) => t.trim());
const requestsTo = (path: string) => {
  const seen: string[] = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname === path && r.method() === 'GET') seen.push(url.search);
  });
  return seen;
};

useBrowserPerTest((opened) => {
  page = opened;
  desk = deskPage(page);
});

describe('a failed categories call', () => {
  it('shows a failure, not an empty desk, and is asked again on the next load until it succeeds', async () => {
    await service.inject({ path: CATEGORIES, method: 'GET', status: 502, times: 1 });
    const categories = requestsTo(CATEGORIES);
    await signInToDesk();
    await expect.poll(() => toastTexts(page)).toContain('网关错误');
    await expect.poll(failures).toEqual(['餐桌加载失败重试']);
    expect(await page.locator('.no-tables').count()).toBe(0);
    expect(await page.locator('.legend-total').count()).toBe(0); // no "共 0 桌"
    expect(categories).toHaveLength(1);

    await desk.dayCell(dateKey(1)).click();
    await expect.poll(() => desk.areas()).toEqual(['大厅 16 桌', '包间 10 桌', '窗边 14 桌', '露台 0 桌']);
    expect(categories).toHaveLength(2);
    expect(await failures()).toEqual([]);
    expect(await desk.total()).toBe('共 40 桌');
  });

  it('its 重试 loads the areas', async () => {
    await service.inject({ path: CATEGORIES, method: 'GET', status: 502, times: 1 });
    await signInToDesk();
    await page.locator('.load-failed button', { hasText: '重试' }).click();
    await expect.poll(() => desk.total()).toBe('共 40 桌');
  });
});

describe('a failed table load', () => {
  it('a 503 on the snapshot after a date change shows "餐桌加载失败" in every area until a load succeeds', async () => {
    await desk.signIn();
    await service.inject({ path: API_PATHS.snapshot, method: 'GET', status: 503, times: 2 });
    await desk.dayCell(dateKey(1)).click();
    await expect.poll(failures).toEqual(Array(4).fill('餐桌加载失败重试'));
    expect(await page.locator('.table-card').count()).toBe(0);
    expect(await page.locator('.area-empty').count()).toBe(0);
    expect(await page.locator('.area-count').count()).toBe(0); // no "0 桌"
    expect(await page.locator('.legend-total').count()).toBe(0);

    await desk.focusWindow(); // a silent refresh that fails again keeps the failure
    await page.waitForTimeout(500);
    expect(await failures()).toHaveLength(4);

    await page.locator('.load-failed button').first().click();
    await expect.poll(() => desk.total()).toBe('共 40 桌');
    expect(await failures()).toEqual([]);
  });

  it('a failed area list shows the failure in that area only', async () => {
    await desk.signIn();
    await page.locator('.mode-btn').click(); // one area at a time
    await expect.poll(() => page.locator('.table-card').count()).toBe(16);
    await page.waitForTimeout(5_200); // the snapshot's areas are not reused after 5 s
    await service.inject({ path: '/api/v1/desktop/dining-tables/list', method: 'GET', status: 503, times: 1 });
    await page.locator('.area-chips .chip', { hasText: '包间' }).click();
    await expect.poll(failures).toEqual(['餐桌加载失败重试']);
    expect(await page.locator('.legend-total').count()).toBe(0);
    await page.locator('.load-failed button').click();
    await expect.poll(() => desk.total()).toBe('共 10 桌');
  });
});

describe('a slow side panel', () => {
  it('under a new date\'s title shows that it is loading, never the previous date\'s figures', async () => {
    await desk.signIn();
    await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
    const todayRows = await desk.timeline();
    expect(todayRows.length).toBeGreaterThan(0);
    await service.inject({ path: API_PATHS.statistics, method: 'GET', delayMs: 4_000, times: 1 });
    await service.inject({ path: API_PATHS.daily, method: 'GET', delayMs: 4_000, times: 1 });

    await desk.dayCell(dateKey(1)).click();
    await expect.poll(() => page.locator('.tl-title').innerText()).toBe(`${dateKey(1).slice(5)} 时间轴`);
    expect(await desk.timeline()).toEqual([]);
    expect(await page.locator('.tl-loading').innerText()).toBe('加载中…');
    expect(await desk.stats()).toEqual(['今日预订 -', '已到店 -', '空闲桌 -']);

    await expect.poll(() => desk.timeline(), { timeout: 8_000 }).not.toEqual([]);
    const rows = await desk.timeline();
    expect(rows.some((r) => r.includes('杨先生'))).toBe(true); // tomorrow's booking
    expect(rows).not.toEqual(todayRows);
    expect(await page.locator('.tl-loading').count()).toBe(0);
    expect(await desk.stats()).not.toContain('今日预订 -');
  });
});

describe('a store switch in "category" mode', () => {
  it('sends no list request that mixes the new store\'s id with the old store\'s area, when the snapshot answers first', async () => {
    await desk.signIn();
    await page.locator('.mode-btn').click();
    await page.locator('.area-chips .chip', { hasText: '包间' }).click();
    await expect.poll(() => page.locator('.area-chips .chip.is-active').innerText()).toBe('包间');
    const lists = requestsTo('/api/v1/desktop/dining-tables/list');
    await service.inject({ path: CATEGORIES, method: 'GET', delayMs: 1_500, times: 1 });

    await page.locator('.store.is-switchable').click();
    await page.locator('.n-dropdown-option', { hasText: '湖畔店' }).click();
    await page.locator('.notice-actions button', { hasText: '切换' }).click();
    await expect.poll(() => page.locator('.table-card .code').allInnerTexts(), { timeout: 8_000 }).toEqual([
      'H01', 'H02', 'H03', 'H04', 'H05', 'H06', 'H07', 'H08',
    ]);
    await page.waitForTimeout(500);
    const newStore = JSON.parse((await page.evaluate(() => localStorage.getItem('sevaro_desk_auth')))!).restaurant.id;
    // Every list request names an area of the store it names.
    const token = await page.evaluate(() => localStorage.getItem('sevaro_desk_token_dev')!);
    const areas = await service.api('GET', `/desktop/dining-tables/categories?restaurantId=${newStore}`, token);
    const areaIds = ((await areas.json()) as { data: Array<{ id: number }> }).data.map((a) => String(a.id));
    for (const search of lists) {
      const query = new URLSearchParams(search);
      if (query.get('restaurantId') === String(newStore)) expect(areaIds).toContain(query.get('categoryId'));
    }
    expect(await toastTexts(page)).not.toContain('区域不属于该门店');
  });
});

describe('a reservation of an unknown status', () => {
  it.each([4, 7])('status %i: the card is free and shows no guest', async (status) => {
    await page.route(`**${API_PATHS.snapshot}?*`, async (route) => {
      const response = await route.fetch();
      const body = (await response.json()) as { data: Array<{ tables?: Array<{ name: string; reservations: { status: number } | null }> }> };
      for (const t of body.data.flatMap((c) => c.tables ?? [])) if (t.name === 'A01' && t.reservations) t.reservations.status = status;
      await route.fulfill({ response, json: body });
    });
    await desk.signIn();
    const card = desk.card('A01');
    expect(await card.getAttribute('class')).toContain('is-free');
    await expect.poll(() => card.locator('.badge').innerText()).toBe('可预订');
    expect(await card.locator('.guest').count()).toBe(0);
    expect(await card.locator('.phone').innerText()).toBe('点击立即预订');
  });
});
