import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { deskControls } from './support/desk-controls';
import { API_PATHS, dateKey, deskPage, keyOf } from './support/desk-page';
import { OUTPUT, useBrowserPerTest } from './support/lifecycle';
import { toastTexts } from './support/login-page';
import { ACCOUNTS, service } from './support/service';
const LIST_PATH = '/api/v1/desktop/dining-tables/list';
const CATEGORIES_PATH = '/api/v1/desktop/dining-tables/categories';

let page: Page;
let desk: ReturnType<typeof deskPage>;
let controls: ReturnType<typeof deskControls>;

/** The user menu, then its profile entry, by keyboard alone. */
async function openProfileByKeyboard() {
  await page.locator('.app-header .user').focus();
  await page.keyboard.press('Enter');
  await page.locator('.n-dropdown-option').first().waitFor();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.locator('.profile-modal').waitFor();
}

function firstOfNextMonth(): string {
  const d = new Date();
  return keyOf(new Date(d.getFullYear(), d.getMonth() + 1, 1));
}

const token = () => page.evaluate(() => localStorage.getItem('sevaro_desk_token_dev')!);
const sessionRecord = async () => JSON.parse((await page.evaluate(() => localStorage.getItem('sevaro_desk_auth')))!);

/** The service's own answer to a call, with the signed-in page's token. */
async function serviceData<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await service.api(method, path, await token(), body);
  expect(response.ok).toBe(true);
  return ((await response.json()) as { data: T }).data;
}

/** Requests of the desk from now on, as "path restaurantId". */
function recordRequests(): string[] {
  const seen: string[] = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname.startsWith('/api/v1/desktop/')) seen.push(`${url.pathname} ${url.searchParams.get('restaurantId') ?? ''}`);
  });
  return seen;
}

const tooltipFor = async (selector: string) => {
  await page.locator(selector).hover();
  // A tooltip shown earlier may linger hidden in the page: read the one on screen.
  const tip = page.locator('.n-tooltip:visible').last();
  await tip.waitFor();
  return (await tip.innerText()).trim();
};

useBrowserPerTest((opened) => {
  page = opened;
  desk = deskPage(page);
  controls = deskControls(page);
});

describe('store switch', () => {
  it('resets the area filter, reloads everything, and the old store\'s late tables never show under the new one', async () => {
    await desk.signIn();
    await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
    const oldStore = (await sessionRecord()).restaurant.id;
    await page.locator('.mode-btn').click();
    await controls.chip('area', '包间').click();
    await expect.poll(() => controls.chips('area')).toEqual(['大厅', '*包间', '窗边', '露台']);

    // A slow snapshot of the old store is under way when the switch happens.
    await service.inject({ path: API_PATHS.snapshot, method: 'GET', delayMs: 3000, times: 1 });
    const lateOldAnswer = page.waitForResponse(
      (r) => new URL(r.url()).pathname === API_PATHS.snapshot && new URL(r.url()).searchParams.get('restaurantId') === String(oldStore),
    );
    await desk.dayCell(dateKey(1)).click();
    await page.evaluate(() => {
      // Every card code drawn while the header names the new store.
      const seen = new Set<string>();
      (window as unknown as { seenUnderNewStore: Set<string> }).seenUnderNewStore = seen;
      const look = () => {
        if (!document.querySelector('.app-header .store-name')?.textContent?.includes('湖畔店')) return;
        document.querySelectorAll('.table-card .code').forEach((c) => seen.add(c.textContent ?? ''));
      };
      new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true });
    });

    // The store menu by keyboard: the current store is skipped.
    await page.locator('.store.is-switchable').focus();
    await page.keyboard.press('Enter');
    await page.locator('.n-dropdown-option').first().waitFor();
    expect(await page.locator('.n-dropdown-option').allInnerTexts()).toEqual(['悦湖餐厅·滨江店（当前）', '悦湖餐厅·湖畔店']);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    expect(await page.locator('.notice-content').innerText()).toBe('确定切换到「悦湖餐厅·湖畔店」门店吗？');
    const requests = recordRequests();
    await controls.dialogButton('切换').click();

    await expect.poll(() => controls.storeName()).toBe('悦湖餐厅·湖畔店');
    expect(await page.locator('.app-header .store-sub').innerText()).toBe('前台');
    expect(await toastTexts(page)).toContain('已切换到「悦湖餐厅·湖畔店」');
    await expect.poll(() => controls.chips('area')).toEqual(['*大厅', '包间']);
    expect(await controls.chips('meal')).toEqual(['*全天', '晚餐']);
    await expect.poll(() => page.locator('.table-card .code').allInnerTexts()).toEqual(['H01', 'H02', 'H03', 'H04', 'H05', 'H06', 'H07', 'H08']);

    expect((await lateOldAnswer).status()).toBe(200);
    await page.waitForTimeout(500);
    const newStore = (await sessionRecord()).restaurant.id;
    expect(newStore).not.toBe(oldStore);
    const seen = await page.evaluate(() => [...(window as unknown as { seenUnderNewStore: Set<string> }).seenUnderNewStore]);
    expect(seen.length).toBeGreaterThan(0);
    expect(seen.filter((code) => !/^[HP]\d+$/.test(code))).toEqual([]);
    expect(await page.locator('.table-card .code').allInnerTexts()).toEqual(['H01', 'H02', 'H03', 'H04', 'H05', 'H06', 'H07', 'H08']);

    const reloaded = (path: string) => requests.includes(`${path} ${newStore}`);
    expect([CATEGORIES_PATH, API_PATHS.snapshot, API_PATHS.statistics, API_PATHS.daily].filter(reloaded)).toHaveLength(4);
    expect(requests.filter((r) => r.startsWith('/api/v1/desktop/dining-tables') && r.endsWith(` ${oldStore}`))).toEqual([]);
  });
});

describe('profile', () => {
  it('changes the name with the keyboard alone, and the header follows', async () => {
    await desk.signIn(ACCOUNTS.oneStore);
    expect([await controls.userName(), await controls.userAvatar()]).toEqual(['13800000002', '1']);
    expect(await page.locator('.store.is-switchable').count()).toBe(0); // one store: no menu

    await openProfileByKeyboard();
    expect(await page.locator('.pm-name').innerText()).toBe('未设置姓名');
    expect(await page.locator('.pm-avatar').innerText()).toBe('1');
    const focused = () => page.evaluate(() => document.activeElement?.matches('.profile-modal input') ?? false);
    await expect.poll(focused).toBe(true);

    await page.keyboard.type('  周小禾 ');
    await page.keyboard.press('Enter');
    await expect.poll(() => controls.userName()).toBe('周小禾');
    expect(await controls.userAvatar()).toBe('周');
    expect(await toastTexts(page)).toContain('姓名已更新');
    await expect.poll(() => page.locator('.profile-modal').count()).toBe(0);
    expect((await serviceData<{ user: { realName: string } }>('GET', '/desktop/auth/me')).user.realName).toBe('周小禾');
    expect((await sessionRecord()).userInfo.realName).toBe('周小禾');

    // Opened again: the new name, and Esc closes it.
    await controls.openUserEntry('个人资料');
    await expect.poll(focused).toBe(true);
    expect(await page.locator('.profile-modal input').inputValue()).toBe('周小禾');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('.profile-modal').count()).toBe(0);
  });
});

describe('live view', () => {
  it('a table booked through the service shows as booked on the open desk within 30 s, without a click', async () => {
    await page.clock.install();
    await desk.signIn();
    await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
    const store = (await sessionRecord()).restaurant;
    const lunch = store.mealPeriods.find((p: { name: string }) => p.name === '午餐').meal_period_id;
    const areas = await serviceData<Array<{ tables: Array<{ id: number; name: string }> }>>(
      'GET',
      `/desktop/dining-tables/categories-with-tables?restaurantId=${store.id}&date=${dateKey()}&mealPeriodId=${lunch}`,
    );
    const a04 = areas.flatMap((a) => a.tables).find((t) => t.name === 'A04')!;
    const badge = () => desk.card('A04').locator('.badge').innerText();
    expect(await badge()).toBe('可预订');

    await serviceData('POST', '/desktop/reservations', {
      restaurantId: store.id,
      tableId: a04.id,
      customerName: '韩先生',
      customerPhone: '13911112222',
      reservationDate: dateKey(),
      reservationTime: '12:30',
      mealPeriodId: lunch,
      partySize: 2,
      sendSms: false,
    });
    await page.waitForTimeout(300);
    expect(await badge()).toBe('可预订'); // nothing asks the service by itself before the period is over

    await page.clock.fastForward(30_000);
    await expect.poll(badge).toBe('已预订');
    expect(await desk.card('A04').locator('.guest').innerText()).toBe('韩先生');
    expect(await page.locator('.loading-mask').count()).toBe(0);
  });
});

describe('filter bar', () => {
  it('meal chips and the area and mode switch change the overview with the table board\'s requests', async () => {
    await desk.signIn();
    await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
    const snapshots = desk.countRequests(API_PATHS.snapshot);
    const lists = desk.countRequests(LIST_PATH);
    const statistics = desk.countRequests(API_PATHS.statistics);
    const counts = () => [snapshots.count(), lists.count(), statistics.count()];
    const title = () => page.locator('.overview-head .title-main').innerText();
    expect(await controls.chips('meal')).toEqual(['夜宵', '*午餐', '下午茶', '晚市']);
    expect(await desk.card('W03').locator('.badge').innerText()).toBe('可预订');

    // Another meal period: one snapshot; the statistics are the day's and stay.
    await controls.chip('meal', '下午茶').click();
    await expect.poll(() => desk.card('W03').locator('.badge').innerText()).toBe('已预订');
    expect(await controls.chips('meal')).toEqual(['夜宵', '午餐', '*下午茶', '晚市']);
    await page.waitForTimeout(300);
    expect(counts()).toEqual([1, 0, 0]);

    // One area at a time: the loaded snapshot serves, the first area is selected.
    expect(await page.locator('.area-chips').count()).toBe(0);
    expect(await tooltipFor('.mode-btn')).toBe('切换为按分类展示');
    await page.locator('.mode-btn').click();
    expect(await controls.chips('area')).toEqual(['*大厅', '包间', '窗边', '露台']);
    await expect.poll(title).toBe('大厅');
    expect(await desk.total()).toBe('共 16 桌');
    await controls.chip('area', '包间').click();
    await expect.poll(title).toBe('包间');
    expect(await desk.total()).toBe('共 10 桌');
    await page.waitForTimeout(300);
    expect(counts()).toEqual([1, 0, 0]);

    // Back to every area: always a fresh snapshot.
    expect(await tooltipFor('.mode-btn')).toBe('切换为全部展示');
    await page.locator('.mode-btn').click();
    await expect.poll(() => desk.areas()).toEqual(['大厅 16 桌', '包间 10 桌', '窗边 14 桌', '露台 0 桌']);
    await page.waitForTimeout(300);
    expect(counts()).toEqual([2, 0, 0]);
  });
});

describe('month card', () => {
  it('next month moves the strip and the active date to its first day; back to today\'s month makes today active', async () => {
    await desk.signIn();
    const today = dateKey();
    const next = firstOfNextMonth();
    expect(await controls.month()).toBe(`${Number(today.slice(5, 7))}月`);
    expect(await page.locator('.mc-prev').isDisabled()).toBe(true);
    const snapshotDates: string[] = [];
    page.on('request', (r) => {
      const url = new URL(r.url());
      if (url.pathname === API_PATHS.snapshot) snapshotDates.push(url.searchParams.get('date')!);
    });

    await page.locator('.mc-next').click();
    await expect.poll(() => desk.activeDay()).toBe(next);
    expect(await controls.firstStripDay()).toBe(next);
    expect(await controls.month()).toBe(`${Number(next.slice(5, 7))}月`);
    await expect.poll(() => snapshotDates).toEqual([next]);
    expect(await page.locator('.month-picker').count()).toBe(0); // the step opens no picker

    await page.locator('.mc-prev').click();
    await expect.poll(() => desk.activeDay()).toBe(today);
    expect(await controls.firstStripDay()).toBe(today);

    // The picker offers no month before today's.
    await page.locator('.mc-center').click();
    const months = page.locator('.month-picker .mp-month');
    await months.first().waitFor();
    const disabled = await months.evaluateAll((buttons) => buttons.filter((b) => (b as HTMLButtonElement).disabled).length);
    expect(disabled).toBe(Number(today.slice(5, 7)) - 1);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('.month-picker').count()).toBe(0);
  });
});

describe('screenshots at 1200 x 800', () => {
  it('header menus, filter bar in both modes, month picker and profile dialog', async () => {
    await desk.signIn();
    await page.evaluate(() => document.fonts.ready);
    await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
    const shot = async (name: string) => {
      await page.waitForTimeout(350); // opening animations
      await page.screenshot({ path: `${OUTPUT}controls-${name}.png` });
    };

    await page.locator('.store.is-switchable').click();
    await shot('store-menu');
    await page.keyboard.press('Escape');

    await page.locator('.app-header .user').click();
    await shot('user-menu');
    await page.keyboard.press('Escape');

    await page.mouse.move(600, 400);
    await shot('filter-all');
    await page.locator('.mode-btn').click();
    await page.mouse.move(600, 400);
    await shot('filter-category');

    await page.locator('.mc-center').click();
    await shot('month-picker');
    await page.keyboard.press('Escape');

    await controls.openUserEntry('个人资料');
    await shot('profile');
    expect(await page.locator('.profile-modal').boundingBox()).toMatchObject({ width: 360 });
  });
});

describe('by keyboard alone', () => {
  const active = () => page.evaluate(() => {
    const e = document.activeElement as HTMLElement;
    return e.getAttribute('aria-label') ?? (e.tagName === 'INPUT' ? 'input' : (e.textContent ?? '').trim());
  });

  it('the profile dialog: Tab and Shift+Tab reach every control, 取消 returns the focus to the user block', async () => {
    await desk.signIn();
    await openProfileByKeyboard();
    const forward: string[] = [];
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Tab');
      forward.push(await active());
    }
    expect(forward).toEqual(['取消', '关闭', 'input']);
    const backward: string[] = [];
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Shift+Tab');
      backward.push(await active());
    }
    expect(backward).toEqual(['关闭', '取消', 'input']);

    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab'); // back on 取消
    expect(await active()).toBe('取消');
    await page.keyboard.press('Enter');
    await page.locator('.profile-modal').waitFor({ state: 'detached' });
    expect(await page.evaluate(() => document.activeElement?.classList.contains('user'))).toBe(true);
  });

  it.each([
    ['the user menu', '.app-header .user'],
    ['the store menu', '.store.is-switchable'],
  ])('%s closes when the focus leaves it by Tab', async (_name, trigger) => {
    await desk.signIn();
    await page.locator(trigger).focus();
    await page.keyboard.press('Enter');
    await page.locator('.n-dropdown-option').first().waitFor();
    await page.keyboard.press('Tab');
    await expect.poll(() => page.locator('.n-dropdown-option:visible').count()).toBe(0);
  });

  it('the month picker still closes with Esc after "上一年" became disabled', async () => {
    await desk.signIn();
    await page.locator('.mc-center').focus();
    await page.keyboard.press('Enter');
    await page.locator('.month-picker').waitFor();
    await page.locator('.month-picker .mp-next').click();
    await page.locator('.month-picker .mp-prev').focus();
    await page.keyboard.press('Enter'); // back to this year: 上一年 is disabled now
    await expect.poll(() => page.locator('.month-picker .mp-prev').isDisabled()).toBe(true);
    await page.keyboard.press('Escape');
    await page.locator('.month-picker').waitFor({ state: 'hidden' });
    expect(await page.evaluate(() => document.activeElement?.classList.contains('mc-center'))).toBe(true);
  });
});
