import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { API_PATHS, deskPage, dateKey } from './support/desk-page';
import { OUTPUT, useBrowserPerTest } from './support/lifecycle';
import { service } from './support/service';

let page: Page;
let desk: ReturnType<typeof deskPage>;

/** The service's own answer to a desk read, with the signed-in page's token. */
async function serviceData<T>(path: string): Promise<T> {
  const token = await page.evaluate(() => localStorage.getItem('sevaro_desk_token_dev'));
  const response = await service.api('GET', path, token!);
  return ((await response.json()) as { data: T }).data;
}

/** The current store's id as the desk keeps it. */
async function storeId(): Promise<number> {
  const record = await page.evaluate(() => localStorage.getItem('sevaro_desk_auth'));
  return JSON.parse(record!).restaurant.id;
}

async function serviceCall(method: string, path: string): Promise<void> {
  const token = await page.evaluate(() => localStorage.getItem('sevaro_desk_token_dev'));
  const response = await service.api(method, path, token!);
  expect(response.ok).toBe(true);
}

const waitForAnswer = (path: string) => page.waitForResponse((r) => new URL(r.url()).pathname === path);

useBrowserPerTest((opened) => {
  page = opened;
  desk = deskPage(page);
});

describe('desk after sign-in', () => {
  it('shows the default meal period\'s tables by area with their states', async () => {
    await desk.signIn();
    expect(await desk.areas()).toEqual(['大厅 16 桌', '包间 10 桌', '窗边 14 桌', '露台 0 桌']);
    expect(await desk.total()).toBe('共 40 桌');
    expect(await page.locator('.area-empty').allInnerTexts()).toEqual(['该分类下暂无桌位']);

    const states = Object.fromEntries((await desk.cards()).map((c) => [c.code, `${c.status} ${c.badge}`]));
    expect(states).toMatchObject({
      A01: 'booked 已预订',
      A02: 'seated 已到店',
      A03: 'completed 已完成',
      A04: 'free 可预订', // its lunch booking was cancelled
      A05: 'booked 已预订', // booked again after a finished meal
      A06: 'free 可预订', // finished at dinner, not at lunch
      V01: 'booked 已预订',
      V02: 'booked 已预订',
      W01: 'seated 已到店',
      W03: 'free 可预订', // booked for afternoon tea
    });
    expect(Object.values(states).filter((s) => s.startsWith('free'))).toHaveLength(33);
  });

  it('draws each state in its colours', async () => {
    await desk.signIn();
    const looks = await page.evaluate(() =>
      ['A04', 'A01', 'A02', 'A03'].map((code) => {
        const card = [...document.querySelectorAll('.table-card')].find((c) => c.querySelector('.code')?.textContent === code)!;
        const badge = getComputedStyle(card.querySelector('.badge')!);
        return {
          card: getComputedStyle(card).backgroundColor,
          stripe: getComputedStyle(card, '::before').backgroundColor,
          badge: `${badge.color} on ${badge.backgroundColor}`,
        };
      }),
    );
    expect(looks).toEqual([
      { card: 'rgb(255, 255, 255)', stripe: 'rgba(0, 0, 0, 0)', badge: 'rgb(27, 126, 84) on rgb(234, 249, 239)' },
      { card: 'rgb(255, 251, 230)', stripe: 'rgb(255, 176, 32)', badge: 'rgb(86, 58, 2) on rgb(250, 173, 20)' },
      { card: 'rgb(255, 241, 240)', stripe: 'rgb(255, 77, 79)', badge: 'rgb(255, 255, 255) on rgb(200, 40, 46)' },
      { card: 'rgb(255, 255, 255)', stripe: 'rgba(0, 0, 0, 0)', badge: 'rgb(26, 26, 26) on rgba(0, 0, 0, 0)' },
    ]);
  });

  it('shows the service\'s statistics and the day\'s reservations in its order', async () => {
    await desk.signIn();
    const stats = await serviceData<Record<string, number>>(`/desktop/dining-tables/statistics?restaurantId=${await storeId()}&date=${dateKey()}`);
    const daily = await serviceData<{ list: Array<{ reservationTime: string; customerName: string; diningTable: { name: string } }> }>(
      `/desktop/reservations/daily?restaurantId=${await storeId()}&date=${dateKey()}`,
    );
    await expect.poll(() => desk.stats()).toEqual([
      `今日预订 ${stats.reservedCount}`,
      `已到店 ${stats.checkedInCount}`,
      `空闲桌 ${stats.idleTableCount} 共 ${stats.totalTableCount} 桌`,
    ]);
    const rows = await desk.timeline();
    expect(rows.map((r) => r.split(' ').slice(0, 4).join(' '))).toEqual(
      daily.list.map((r) => `${r.reservationTime.slice(0, 5)} ${r.customerName} · ${r.diningTable.name}`),
    );
    expect(await page.locator('.tl-title').innerText()).toBe('今日时间轴');
  });

  it('looks like the design at 1200 x 800', async () => {
    await desk.signIn();
    await page.evaluate(() => document.fonts.ready);
    await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
    await page.screenshot({ path: `${OUTPUT}desk.png` });
    const box = async (selector: string) => (await page.locator(selector).first().boundingBox())!;
    expect((await box('.side-panel')).width).toBe(224);
    expect((await box('.app-header')).height).toBe(54);
    expect((await box('.day-cell')).width).toBe(52);
    const firstRow = await page.locator('.area-block').first().locator('.table-card').evaluateAll((cards) =>
      cards.slice(0, 6).map((c) => Math.round(c.getBoundingClientRect().top)),
    );
    expect(new Set(firstRow.slice(0, 5)).size).toBe(1); // five cards a row
    expect(firstRow[5]).toBeGreaterThan(firstRow[0]!);
    expect(await page.evaluate(() => document.scrollingElement!.scrollHeight)).toBe(800); // the page itself never scrolls
  });
});

describe('changing the date', () => {
  it('makes one snapshot, one statistics and one day-list request; a revisit within two minutes only the snapshot', async () => {
    await desk.signIn();
    await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
    const snapshots = desk.countRequests(API_PATHS.snapshot);
    const statistics = desk.countRequests(API_PATHS.statistics);
    const daily = desk.countRequests(API_PATHS.daily);

    await desk.dayCell(dateKey(1)).click();
    await expect.poll(() => desk.card('A01').locator('.guest').innerText()).toBe('杨先生');
    await page.waitForTimeout(500);
    expect([snapshots.count(), statistics.count(), daily.count()]).toEqual([1, 1, 1]);

    await desk.dayCell(dateKey()).click();
    await expect.poll(() => desk.card('A01').locator('.guest').innerText()).toBe('王先生');
    await page.waitForTimeout(500);
    expect([snapshots.count(), statistics.count(), daily.count()]).toEqual([2, 1, 1]);
  });

  it('never shows a slow first date answered after a second date change', async () => {
    await desk.signIn();
    await service.inject({ path: API_PATHS.snapshot, method: 'GET', delayMs: 1500, times: 1 });
    const answers: string[] = [];
    page.on('response', (r) => {
      const url = new URL(r.url());
      if (url.pathname === API_PATHS.snapshot) answers.push(url.searchParams.get('date')!);
    });
    await desk.dayCell(dateKey(1)).click();
    await desk.dayCell(dateKey(2)).click();
    await expect.poll(() => answers, { timeout: 10_000 }).toEqual([dateKey(2), dateKey(1)]);
    await page.waitForTimeout(300);

    expect(await desk.activeDay()).toBe(dateKey(2));
    const cards = await desk.cards();
    expect(cards).toHaveLength(40);
    expect(cards.filter((c) => c.status !== 'free')).toEqual([]); // tomorrow's A01 and V01 bookings never show
  });

  it('a failed snapshot after a date change shows no tables of the earlier date', async () => {
    await desk.signIn();
    await service.inject({ path: API_PATHS.snapshot, method: 'GET', status: 500, times: 1 });
    const failed = waitForAnswer(API_PATHS.snapshot);
    await desk.dayCell(dateKey(1)).click();
    expect((await failed).status()).toBe(500);
    await expect.poll(() => page.locator('.table-card').count()).toBe(0);
    expect(await page.locator('.legend-total').count()).toBe(0);
    expect(await page.locator('.load-failed').count()).toBe(4);
    expect(await page.locator('.loading-mask').count()).toBe(0);
  });
});

describe('focus refresh', () => {
  it('shows a reservation changed elsewhere, arrived and then finished, with statistics and timeline', async () => {
    await page.clock.install();
    await desk.signIn();
    await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
    const daily = await serviceData<{ list: Array<{ id: number; customerName: string; diningTable: { name: string } }> }>(
      `/desktop/reservations/daily?restaurantId=${await storeId()}&date=${dateKey()}`,
    );
    const target = daily.list.find((r) => r.diningTable.name === 'A01' && r.customerName === '王先生')!;
    const seatedBefore = Number((await desk.stats())[1]!.split(' ')[1]);
    const row = () => desk.timeline().then((rows) => rows.find((r) => r.includes('王先生 · A01')));

    await serviceCall('PUT', `/desktop/reservations/${target.id}/check-in`);
    await desk.focusWindow();
    await expect.poll(() => desk.card('A01').locator('.badge').innerText()).toBe('已到店');
    await expect.poll(() => desk.stats()).toContain(`已到店 ${seatedBefore + 1}`);
    await expect.poll(row).toMatch(/已到店$/);

    await serviceCall('PUT', `/desktop/reservations/${target.id}/complete`);
    await page.clock.fastForward(10_500); // the refresh runs at most once per 10 s
    await desk.focusWindow();
    await expect.poll(() => desk.card('A01').locator('.badge').innerText()).toBe('已完成');
    await expect.poll(row).toMatch(/已完成$/);
    expect((await desk.stats())[1]).toBe(`已到店 ${seatedBefore + 1}`); // finished guests still count as arrived
  });
});

describe('lunar labels', () => {
  it('a leap month in December 2033: its first day names the month, every other cell its day, none cut', async () => {
    await page.clock.install({ time: new Date(2033, 11, 20, 10) });
    await desk.signIn();
    const lunar = (key: string) => desk.dayCell(key).locator('.lunar').innerText();
    expect([await lunar('2033-12-21'), await lunar('2033-12-22'), await lunar('2033-12-23')]).toEqual(['三十', '闰十一月', '初二']);
    const cut = await page.locator('.day-cell .lunar').evaluateAll((lines) => lines.filter((l) => l.scrollWidth > l.clientWidth).length);
    expect(cut).toBe(0);
  });

  it('February 2027 on the strip: Chinese New Year under 6 February, and in the booking dialog\'s date', async () => {
    await page.clock.install({ time: new Date(2027, 0, 20, 10) });
    await desk.signIn();
    await page.locator('.mc-next').click();
    await expect.poll(() => desk.activeDay()).toBe('2027-02-01');
    const lunar = (key: string) => desk.dayCell(key).locator('.lunar').innerText();
    // A cell shows the day, and on the first day of a month the month's name.
    expect([await lunar('2027-02-05'), await lunar('2027-02-06'), await lunar('2027-02-07')]).toEqual(['廿九', '正月', '初二']);

    await desk.dayCell('2027-02-06').click();
    await expect.poll(() => desk.activeDay()).toBe('2027-02-06');
    await page.locator('.table-card.is-free').first().click();
    await expect.poll(() => page.locator('.booking-modal .bm-date-line').innerText()).toBe('2027年2月6日 周六 正月初一');
  });
});
