import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { computed, ref } from 'vue';
import { installFakeHost, type FakeHost } from '../../testing/fake-host';
import type { Reservation } from '../../desk/types';
import { createDayList } from './day-list';

const api = vi.hoisted(() => ({ getDayReservationList: vi.fn() }));
vi.mock('../../desk/desk-api', () => api);
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock('../../core/feedback', () => ({ toast: toasts }));

const ROW: Reservation = { id: 1, status: 1, reservationTime: '18:30:00', mealPeriodName: '晚餐', customerName: '王', notes: '靠窗, "安静"' };
let host: FakeHost | undefined;

function dayList() {
  return createDayList({
    restaurantId: computed(() => 7),
    dailyReservations: ref([ROW]),
    activeDate: ref('2026-12-14'),
    storeName: computed(() => '一号店'),
    show: ref(false),
  });
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  toasts.success.mockClear();
  toasts.error.mockClear();
});

afterEach(() => {
  vi.unstubAllGlobals();
  host?.remove();
  host = undefined;
});

describe('the day list out of the page', () => {
  it('exports the shown rows of their own date through the host save dialog', async () => {
    host = installFakeHost({ 'file.saveText': () => ({ saved: true, path: '/home/u/x.csv' }) });
    const list = dayList();
    list.open();
    api.getDayReservationList.mockResolvedValue([]);
    await list.search('2026-12-15');
    await list.exportCsv();
    expect(host.calls).toEqual([
      { name: 'file.saveText', args: { text: '\uFEFF日期,餐段,时间,桌位,区域,客户,电话,人数,备注,状态\r\n', suggestedName: '预订_一号店_2026-12-15.csv' } },
    ]);
    expect(toasts.success).toHaveBeenCalledExactlyOnceWith('已导出');

    list.open(); // back on the active date's rows
    await list.exportCsv();
    const args = host.calls[1]!.args as { text: string; suggestedName: string };
    expect(args.suggestedName).toBe('预订_一号店_2026-12-14.csv');
    expect(args.text).toContain('\r\n2026-12-14,晚餐,18:30,,,王,,,"靠窗, ""安静""",已预订\r\n');
  });

  it.each([
    ['a cancelled dialog says nothing', () => ({ saved: false }), 0, 0],
    ['a file that cannot be written says so', () => Promise.reject('file.saveText: cannot write /x: Permission denied'), 0, 1],
  ])('%s', async (_name, answer, successes, errors) => {
    host = installFakeHost({ 'file.saveText': answer });
    const list = dayList();
    list.open();
    await list.exportCsv();
    expect(toasts.success).toHaveBeenCalledTimes(successes);
    expect(toasts.error).toHaveBeenCalledTimes(errors);
    if (errors) expect(toasts.error).toHaveBeenCalledWith('导出失败，文件未保存');
  });

  it('in a plain browser downloads the file through a link and prints with the browser', async () => {
    const created: Blob[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      created.push(blob as Blob);
      return 'blob:sheet';
    });
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    const clicked: Array<{ href: string; download: string }> = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download });
    });
    const print = vi.fn();
    vi.stubGlobal('print', print); // happy-dom has no print
    const list = dayList();
    list.open();
    await list.exportCsv();
    expect(clicked).toEqual([{ href: 'blob:sheet', download: '预订_一号店_2026-12-14.csv' }]);
    expect(new Uint8Array(await created[0]!.arrayBuffer()).slice(0, 3)).toEqual(new Uint8Array([0xef, 0xbb, 0xbf]));
    expect(document.querySelector('a[download]')).toBeNull();
    await list.print();
    expect(print).toHaveBeenCalledOnce();
  });

  it('prints through the host print dialog; a host that does not print leaves it to the web view', async () => {
    const print = vi.fn();
    vi.stubGlobal('print', print);
    host = installFakeHost({ 'webview.print': () => false }); // cancelled in the dialog
    const list = dayList();
    await list.print();
    expect(host.calls.map((c) => c.name)).toEqual(['webview.print']);
    expect(print).not.toHaveBeenCalled();
    host.handlers['webview.print'] = () => Promise.reject('webview.print: this WebView2 runtime cannot print (1.0.1518.46 or later can)');
    await list.print();
    expect(print).toHaveBeenCalledOnce();
    expect(console.warn).toHaveBeenCalledOnce();
  });
});
