import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { deskControls } from './support/desk-controls';
import { DIALOG_API, deskDialogs } from './support/desk-dialogs';
import { deskPage, dateKey } from './support/desk-page';
import { OUTPUT, useBrowserPerTest } from './support/lifecycle';
import { service } from './support/service';

let page: Page;
let desk: ReturnType<typeof deskPage>;
let dialogs: ReturnType<typeof deskDialogs>;

interface TreeArea {
  id: number;
  name: string;
  children: Array<{ id: number; name: string; isReserved: boolean }>;
}
interface DailyRow {
  id: number;
  status: number;
  reservationTime: string;
  customerName: string;
  customerPhone?: string;
  notes?: string;
  diningTable: { name: string };
}

/** Calls the service as another terminal would, with the signed-in page's token. */
async function serviceApi<T>(method: string, path: string, body?: unknown): Promise<T> {
  const token = await page.evaluate(() => localStorage.getItem('sevaro_desk_token_dev'));
  const response = await service.api(method, path, token!, body);
  expect(response.ok).toBe(true);
  return ((await response.json()) as { data: T }).data;
}

async function storeId(): Promise<number> {
  const record = await page.evaluate(() => localStorage.getItem('sevaro_desk_auth'));
  return JSON.parse(record!).restaurant.id;
}

const daily = async (date = dateKey()) =>
  (await serviceApi<{ list: DailyRow[] }>('GET', `/desktop/reservations/daily?restaurantId=${await storeId()}&date=${date}`)).list;

/** The desk's figures once they have loaded. */
async function loadedStats(): Promise<string[]> {
  await expect.poll(() => desk.stats()).not.toContain('今日预订 -');
  return desk.stats();
}

/** "今日预订 13" and the like, shifted by the given amounts. */
function shifted(stats: string[], booked: number, seated: number, idle: number): string[] {
  const add = (line: string, by: number) => line.replace(/^(\S+ )(\d+)/, (_m, label: string, n: string) => `${label}${Number(n) + by}`);
  return [add(stats[0]!, booked), add(stats[1]!, seated), add(stats[2]!, idle)];
}

const timelineRow = (guestAndCode: string) => desk.timeline().then((rows) => rows.find((r) => r.includes(guestAndCode)));

async function confirm(title: string, button: string): Promise<void> {
  await expect.poll(() => dialogs.notice.locator('.dialog-title').innerText()).toBe(title);
  await dialogs.noticeButton(button).click();
}

useBrowserPerTest(async (opened) => {
  page = opened;
  desk = deskPage(page);
  dialogs = deskDialogs(page);
  await desk.signIn();
});

describe('booking from a free card', () => {
  it('books it with one tree call, one create and one refresh of tables, statistics and day list', async () => {
    const before = await loadedStats();
    const calls = Object.fromEntries(Object.entries(DIALOG_API).map(([name, path]) => [name, dialogs.record(path)]));

    await desk.card('A06').click();
    await expect.poll(() => dialogs.tableLine.innerText()).toContain('A06');
    await dialogs.guest.fill('测试先生');
    await dialogs.phone.fill('13912345678');
    await dialogs.submit.click();

    await confirm('预订成功', '知道了');
    await expect.poll(() => page.locator('.notice-dialog').count()).toBe(0);
    expect(await dialogs.booking.isVisible()).toBe(false);
    await expect.poll(() => desk.card('A06').locator('.badge').innerText()).toBe('已预订');
    expect(await desk.card('A06').locator('.guest').innerText()).toBe('测试先生');
    await expect.poll(() => desk.stats()).toEqual(shifted(before, 1, 0, -1));
    await expect.poll(() => timelineRow('测试先生 · A06')).toMatch(/已预订$/);

    await page.waitForTimeout(500);
    const counts = Object.fromEntries(Object.entries(calls).map(([name, seen]) => [name, seen.length]));
    expect(counts).toEqual({ tree: 1, create: 1, snapshot: 1, list: 0, statistics: 1, daily: 1 });
    expect(calls.create![0]!.body).toMatchObject({
      restaurantId: await storeId(),
      customerName: '测试先生',
      customerPhone: '13912345678',
      reservationDate: dateKey(),
      partySize: 2,
      sendSms: true,
    });
    expect(calls.create![0]!.body).not.toHaveProperty('notes');
  });

  it('the success dialog names the booking and offers only "知道了"', async () => {
    await desk.card('A07').click();
    await expect.poll(() => dialogs.tableLine.innerText()).toContain('A07');
    await dialogs.guest.fill('钱女士');
    await dialogs.phone.fill('13912345679');
    await dialogs.submit.click();
    await expect.poll(() => dialogs.notice.locator('.notice-content').innerText()).toMatch(
      new RegExp(`^${dateKey()} 午餐 · A07 · 钱女士 · \\d\\d:\\d\\d$`),
    );
    expect(await dialogs.notice.locator('.notice-actions button').allInnerTexts()).toEqual(['知道了']);
  });

  it('a table taken at another terminal while the dialog is open is refused, neither table is booked, and the picker shows it taken', async () => {
    const tree = page.waitForResponse((r) => new URL(r.url()).pathname === DIALOG_API.tree);
    await desk.card('A06').click();
    const treeUrl = new URL((await tree).url());
    const areas = ((await (await tree).json()) as { data: TreeArea[] }).data;
    const idOf = (code: string) => areas.flatMap((a) => a.children).find((t) => t.name === code)!.id;

    await dialogs.tableLine.click();
    await dialogs.tab('包间').click();
    await dialogs.chip('V03').click();
    await page.keyboard.press('Escape');
    expect(await dialogs.tableLine.innerText()).toMatch(/A06\s*V03/);
    await dialogs.guest.fill('测试先生');
    await dialogs.phone.fill('13912345678');

    const mealPeriodId = Number(treeUrl.searchParams.get('mealPeriodId'));
    await serviceApi('POST', '/desktop/reservations', {
      restaurantId: await storeId(),
      tableId: idOf('A06'),
      customerName: '别处客人',
      customerPhone: '13900001111',
      reservationDate: dateKey(),
      reservationTime: '12:15',
      mealPeriodId,
      partySize: 2,
      sendSms: false,
    });
    await dialogs.submit.click();

    await expect.poll(() => dialogs.toasts()).toContain('桌台 A06 在该日期和餐段已被预订，请选择其他桌台');
    expect(await dialogs.booking.isVisible()).toBe(true);
    expect(await dialogs.guest.inputValue()).toBe('测试先生');
    const rows = await daily();
    expect(rows.filter((r) => r.customerName === '测试先生')).toEqual([]);
    const now = await serviceApi<TreeArea[]>('GET', `/desktop/dining-tables/tree${treeUrl.search}`);
    const reserved = (code: string) => now.flatMap((a) => a.children).find((t) => t.name === code)!.isReserved;
    expect([reserved('A06'), reserved('V03')]).toEqual([true, false]);

    // The refusal reloads the picker: A06 is offered as taken, left out of the choice, and the dialog says so.
    await expect.poll(() => dialogs.booking.locator('.bm-taken').innerText()).toBe('桌台 A06 已被预订，已从所选餐位中移除');
    expect(await dialogs.tableLine.innerText()).not.toContain('A06');
    expect(await dialogs.tableLine.innerText()).toContain('V03');
    await dialogs.tableLine.click();
    await dialogs.tab('大厅').click();
    expect(await dialogs.chip('A06').getAttribute('class')).toContain('is-reserved');
    await expect.poll(() => desk.card('A06').getAttribute('class')).toContain('is-booked'); // the desk behind too
  });

  it('a preset table taken meanwhile is named in the dialog, not dropped silently', async () => {
    const tree = page.waitForResponse((r) => new URL(r.url()).pathname === DIALOG_API.tree);
    const treeDone = tree.then((r) => r.json());
    await page.route(`**${DIALOG_API.tree}?*`, async (route) => {
      // A06 is taken between the click on its card and the dialog's load.
      const response = await route.fetch();
      const body = (await response.json()) as { data: TreeArea[] };
      for (const t of body.data.flatMap((a) => a.children)) if (t.name === 'A06') t.isReserved = true;
      await route.fulfill({ response, json: body });
    });
    await desk.card('A06').click();
    await treeDone;
    await expect.poll(() => dialogs.booking.locator('.bm-taken').innerText()).toBe('桌台 A06 已被预订，已从所选餐位中移除');
    expect(await dialogs.tableLine.innerText()).not.toContain('A06');
  });

  it('works with the keyboard alone', async () => {
    await desk.card('A08').focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => dialogs.tableLine.innerText()).toContain('A08');
    await page.keyboard.press('Tab'); // the close button
    await page.keyboard.press('Tab'); // the table line
    await page.keyboard.press('Tab');
    await page.keyboard.type('孙先生');
    await page.keyboard.press('Tab');
    await page.keyboard.type('13912340000');
    await page.keyboard.press('Enter');
    await confirm('预订成功', '知道了');
    await expect.poll(() => desk.card('A08').locator('.guest').innerText()).toBe('孙先生');
  });
});

describe('booking from the header', () => {
  it('books two tables of two areas for another date and meal period; "去查看" moves the desk there', async () => {
    const controls = deskControls(page);
    const day = dateKey(2);
    const [, month, date] = day.split('-').map(Number);
    const creates = dialogs.record(DIALOG_API.create);
    const trees = dialogs.record(DIALOG_API.tree);
    await loadedStats();

    await page.locator('.app-header .btn-create').click();
    await dialogs.booking.waitFor();
    // The date from the calendar, which has the keyboard once open: two days on.
    await dialogs.booking.locator('.bm-date-line').click();
    await page.locator('.booking-date-panel').waitFor();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    await expect.poll(() => dialogs.booking.locator('.bm-date-line').innerText()).toContain(`${month}月${date}日`);
    await dialogs.booking.locator('.bm-meal', { hasText: '晚市' }).click();
    await expect.poll(() => trees.at(-1)?.query.date).toBe(day);

    // Window first, then hall: the desk is to open on the first table's area.
    await dialogs.tableLine.click();
    await dialogs.tab('窗边').click();
    await dialogs.chip('W04').click();
    await dialogs.tab('大厅').click();
    await dialogs.chip('A09').click();
    await page.keyboard.press('Escape');
    expect(await dialogs.tableLine.innerText()).toMatch(/W04\s*A09/);
    await dialogs.guest.fill('蔡先生');
    await dialogs.phone.fill('13912345600');
    await dialogs.submit.click();

    await expect.poll(() => dialogs.notice.locator('.notice-content').innerText()).toMatch(
      new RegExp(`^${day} 晚市 · W04、A09 · 蔡先生 · \\d\\d:\\d\\d，是否前往查看该餐位？$`),
    );
    expect(await dialogs.notice.locator('.notice-actions button').allInnerTexts()).toEqual(['知道了', '去查看']);
    expect(creates).toHaveLength(1);
    const tree = trees.at(-1)!;
    expect(tree.query).toMatchObject({ date: day });
    expect(creates[0]!.body).toMatchObject({
      reservationDate: day,
      mealPeriodId: Number(tree.query.mealPeriodId),
      customerName: '蔡先生',
      partySize: 2,
    });
    expect((creates[0]!.body as { tableId: unknown }).tableId).toHaveLength(2);

    // Still today's lunch until "去查看".
    expect(await desk.activeDay()).toBe(dateKey());
    const snapshots = dialogs.record(DIALOG_API.snapshot);
    await dialogs.noticeButton('去查看').click();
    await expect.poll(() => desk.activeDay()).toBe(day);
    expect(await controls.chips('meal')).toContain('*晚市');
    for (const code of ['W04', 'A09']) {
      await expect.poll(() => desk.card(code).locator('.badge').innerText()).toBe('已预订');
      expect(await desk.card(code).locator('.guest').innerText()).toBe('蔡先生');
    }
    expect(snapshots.map((r) => [r.query.date, r.query.mealPeriodId])).toEqual([[day, tree.query.mealPeriodId]]);
    await page.locator('.mode-btn').click();
    expect(await controls.chips('area')).toContain('*窗边');
  });
});

describe('table detail', () => {
  it('edits a booking, clearing the phone and the remark: only what is filled in is sent', async () => {
    const updates = dialogs.record(`/api/v1/desktop/reservations/${(await daily()).find((r) => r.diningTable.name === 'A01' && r.status === 1)!.id}`);
    await desk.card('A01').click();
    await dialogs.action('编辑').click();
    await dialogs.detailField('请输入手机号').fill('');
    await dialogs.detailField('如 靠窗、忌口等').fill('');
    await dialogs.action('保存').click();

    await expect.poll(() => dialogs.toasts()).toContain('A01 预订信息已更新');
    await expect.poll(() => dialogs.detail.count()).toBe(0);
    expect(updates.map((u) => [u.method, u.body])).toEqual([
      ['PUT', { sendSms: true, notes: '', customerName: '王先生', reservationTime: '11:30', partySize: 4 }],
    ]);
    const row = (await daily()).find((r) => r.diningTable.name === 'A01' && r.status === 1)!;
    expect([row.customerPhone, row.notes ?? '']).toEqual(['13911110001', '']);
  });

  it('marks a booked table arrived, then finished, each after its confirmation; statistics and timeline follow', async () => {
    const before = await loadedStats();
    await desk.card('A05').click();
    await dialogs.action('已到店').click();
    await confirm('确认到店', '确定到店');
    await expect.poll(() => dialogs.toasts()).toContain('A05 已标记为到店');
    await expect.poll(() => desk.card('A05').locator('.badge').innerText()).toBe('已到店');
    await expect.poll(() => desk.stats()).toEqual(shifted(before, 0, 1, 0));
    await expect.poll(() => timelineRow('郑女士 · A05')).toMatch(/已到店$/);

    await desk.card('A05').click();
    expect(await dialogs.detail.locator('.td-actions button').allInnerTexts()).toEqual(['取消预订', '就餐完毕']);
    await dialogs.action('就餐完毕').click();
    await confirm('确认就餐完毕', '确定完成');
    await expect.poll(() => dialogs.toasts()).toContain('A05 就餐完毕，餐位已释放');
    await expect.poll(() => desk.card('A05').locator('.badge').innerText()).toBe('已完成');
    await expect.poll(() => desk.stats()).toEqual(shifted(before, 0, 1, 1));
    await expect.poll(() => timelineRow('郑女士 · A05')).toMatch(/已完成$/);
  });

  it('cancels a booking after its confirmation; the other table of the same booking keeps its state', async () => {
    const before = await loadedStats();
    await desk.card('V01').click();
    await dialogs.action('取消预订').click();
    await confirm('取消预订', '确定取消');
    await expect.poll(() => dialogs.toasts()).toContain('V01 已取消预订');
    await expect.poll(() => desk.card('V01').locator('.badge').innerText()).toBe('可预订');
    expect(await desk.card('V02').locator('.badge').innerText()).toBe('已预订');
    await expect.poll(() => desk.stats()).toEqual(shifted(before, -1, 0, 1));
    expect(await timelineRow('周总 · V01')).toBeUndefined();
  });

  it('an arrival refused because the booking was cancelled elsewhere reloads the card\'s area', async () => {
    await loadedStats();
    const row = (await daily()).find((r) => r.diningTable.name === 'A01' && r.status === 1)!;
    await desk.card('A01').click();
    await serviceApi('PUT', `/desktop/reservations/${row.id}/cancel`); // another terminal
    await dialogs.action('已到店').click();
    await confirm('确认到店', '确定到店');
    await expect.poll(() => dialogs.toasts()).toContain('该预订当前为“已取消”，不能办理到店');
    await expect.poll(() => desk.card('A01').locator('.badge').innerText()).toBe('可预订');
    await dialogs.detail.waitFor({ state: 'hidden' }); // it closes with its leave animation
  });

  it('a table released by "就餐完毕" is booked by one click on its card; its finished reservation stays viewable', async () => {
    await desk.card('A02').click(); // seated
    await dialogs.action('就餐完毕').click();
    await confirm('确认就餐完毕', '确定完成');
    await expect.poll(() => desk.card('A02').locator('.badge').innerText()).toBe('已完成');

    await desk.card('A02').click();
    await expect.poll(() => dialogs.tableLine.innerText()).toContain('A02');
    expect(await dialogs.detail.count()).toBe(0);
    await page.keyboard.press('Escape');
    await dialogs.booking.waitFor({ state: 'hidden' });

    await desk.detailButton('A02').click();
    await dialogs.detail.waitFor();
    expect(await dialogs.detail.locator('.td-actions button').count()).toBe(0);
    expect(await dialogs.booking.isVisible()).toBe(false);
  });

  it('"再想想" changes nothing', async () => {
    await desk.card('A01').click();
    await dialogs.action('取消预订').click();
    await confirm('取消预订', '再想想');
    expect(await dialogs.detail.isVisible()).toBe(true);
    expect(await desk.card('A01').locator('.badge').innerText()).toBe('已预订');
  });
});

describe('day list', () => {
  it('opens on the timeline\'s rows without a request, then searches another date', async () => {
    await loadedStats();
    const requests = dialogs.record(DIALOG_API.daily);
    await page.locator('.tl-more').click();
    await dialogs.list.waitFor();
    const today = await daily();
    expect(await dialogs.list.locator('.rl-title').innerText()).toBe(`${dateKey().slice(5)} 预订详情`);
    expect(await dialogs.list.locator('.rl-count').innerText()).toBe(`共 ${today.length} 条`);
    expect(await dialogs.list.locator('.rl-row').count()).toBe(today.length);
    expect(requests).toEqual([]);

    // The date field has the keyboard: type another day, confirm it, search.
    await page.keyboard.press('Control+a');
    await page.keyboard.type(dateKey(1));
    await page.keyboard.press('Enter');
    await expect.poll(() => dialogs.list.locator('.rl-title').innerText()).toBe(`${dateKey(1).slice(5)} 预订详情`);
    await dialogs.list.locator('.rl-search-btn').click();

    const tomorrow = await daily(dateKey(1));
    await expect.poll(() => dialogs.list.locator('.rl-count').innerText()).toBe(`共 ${tomorrow.length} 条`);
    const shown = await dialogs.list.locator('.rl-row').evaluateAll((rows) =>
      rows.map((r) => `${r.querySelector('.rl-time')?.textContent} ${r.querySelector('.rl-guest')?.textContent} ${r.querySelector('.rl-table-name')?.textContent}`),
    );
    expect(shown).toEqual(tomorrow.map((r) => `${r.reservationTime.slice(0, 5)} ${r.customerName} ${r.diningTable.name}`));
    expect(requests.map((r) => r.query.date)).toEqual([dateKey(1)]);
  });

  it('its calendar offers "清除" and "确认"; "确认" closes it on the typed day', async () => {
    await loadedStats();
    await page.locator('.tl-more').click();
    await dialogs.list.waitFor();
    await dialogs.list.locator('.rl-picker input').click();
    const panel = page.locator('.n-date-panel');
    await panel.waitFor();
    expect(await panel.locator('.n-date-panel-actions .n-button').allInnerTexts()).toEqual(['清除', '确认']);
    await page.keyboard.press('Control+a');
    await page.keyboard.type(dateKey(2));
    await panel.locator('.n-button', { hasText: '确认' }).click();
    await panel.waitFor({ state: 'hidden' });
    expect(await dialogs.list.locator('.rl-title').innerText()).toBe(`${dateKey(2).slice(5)} 预订详情`);
  });
});

describe('looks at 1200 x 800', () => {
  const shot = async (name: string) => {
    await page.waitForTimeout(350); // the dialogs' entry animation
    await page.screenshot({ path: `${OUTPUT}${name}.png` });
  };

  it('booking: form, table picker, time panel', async () => {
    await page.evaluate(() => document.fonts.ready);
    await desk.card('A06').click();
    await expect.poll(() => dialogs.tableLine.innerText()).toContain('A06');
    await shot('booking');
    const box = (await dialogs.booking.boundingBox())!;
    expect([box.width, Math.round(box.x + box.width / 2)]).toEqual([420, 600]);
    expect(await dialogs.booking.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe('rgb(242, 243, 245)');

    await dialogs.tableLine.click();
    await shot('booking-tables');
    expect((await page.locator('.table-picker').boundingBox())!.width).toBe(268);
    await page.keyboard.press('Escape');

    await dialogs.booking.locator('.bm-time').click();
    await shot('booking-time');
    expect(await page.locator('.n-time-picker-panel .n-button').allInnerTexts()).toEqual(['此刻', '确认']);
  });

  it('detail: booked in view and edit, seated, completed', async () => {
    for (const code of ['A01', 'A02', 'A03']) {
      // A completed table's card books it; its finished reservation opens from "查看详情".
      await (code === 'A03' ? desk.detailButton(code) : desk.card(code)).click();
      await shot(`detail-${code}`);
      expect((await dialogs.detail.boundingBox())!.width).toBe(340);
      if (code === 'A01') {
        await dialogs.action('编辑').click();
        await shot('detail-edit');
      }
      await page.keyboard.press('Escape');
      await dialogs.detail.waitFor({ state: 'detached' });
    }
  });

  it('day list: rows and empty', async () => {
    await loadedStats();
    await page.locator('.tl-more').click();
    await shot('day-list');
    expect((await dialogs.list.boundingBox())!.width).toBe(620);
    await page.keyboard.press('Control+a');
    await page.keyboard.type(dateKey(20));
    await page.keyboard.press('Enter');
    await dialogs.list.locator('.rl-search-btn').click();
    await expect.poll(() => dialogs.list.locator('.rl-empty').innerText()).toContain('暂无预订记录');
    await shot('day-list-empty');
  });
});
