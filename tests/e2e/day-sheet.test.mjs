// The day list's 导出 and 打印 in the real host, signed in against the
// reference service: the CSV goes where the user types in the save dialog and
// reads back in Python's csv module row for row; 打印 opens the print dialog
// over a page that holds the day sheet.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
  TWO_STORES_PHONE, dialogWindow, needsService, signInOnPage, sleep, typeKeys, useApp, waitFor, xdotool,
} from './fixture.mjs';


describe('the day sheet in the host', { skip: needsService }, () => {
  const app = useApp({ open: false, clearToken: true });
  const folder = mkdtempSync(join(tmpdir(), 'sevaro-day-sheet-'));

  test('导出 saves the shown day as CSV where the user types; Python reads back every row', async () => {
    const { host } = app;
    await signInOnPage(host, TWO_STORES_PHONE);
    await host.click('.tl-more');
    await host.element('.list-modal .rl-row');
    const shown = await host.execute(`return [...document.querySelectorAll('.list-modal .rl-row')]
      .map((row) => row.querySelector('.rl-guest').textContent.trim())`);
    // The dialog grows in over about 0.3 s: a click before it stands may miss the button.
    await sleep(500);
    await host.click('//button[contains(@class, "rl-out-btn") and normalize-space(.)="导出"]');
    await dialogWindow('保存文件');
    // The suggested name stands selected in the name field: the typed path replaces it.
    const target = join(folder, 'day.csv');
    typeKeys('ctrl+a');
    xdotool('type', '--delay', '30', target);
    typeKeys('Return');
    await waitFor('the file', () => existsSync(target), 15000);
    await waitFor('the toast 已导出', () => host.execute(
      `return [...document.querySelectorAll('.n-message')].some((m) => m.textContent.includes('已导出'))`));

    const bytes = readFileSync(target);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'a byte-order mark for Excel');
    const rows = JSON.parse(execFileSync('python3', ['-c', `import csv,json,sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    print(json.dumps(list(csv.reader(f))))`, target], { encoding: 'utf8' }));
    assert.deepEqual(rows[0], ['日期', '餐段', '时间', '桌位', '区域', '客户', '电话', '人数', '备注', '状态']);
    assert.equal(rows.length - 1, shown.length, 'one row per reservation shown');
    assert.deepEqual(rows.slice(1).map((row) => row[5] || '—').sort(), [...shown].sort());
    assert.deepEqual(readdirSync(folder), ['day.csv'], 'no temporary file left');
  });

  test('打印 opens the print dialog over the page holding the day sheet; Escape cancels it', async () => {
    const { host } = app;
    const sheetRows = await host.execute(`return document.querySelectorAll('body > .day-sheet tbody tr').length`);
    const listRows = await host.execute(`return document.querySelectorAll('.list-modal .rl-row').length`);
    assert.equal(sheetRows, listRows);
    await host.click('//button[contains(@class, "rl-out-btn") and normalize-space(.)="打印"]');
    await dialogWindow('Print');
    typeKeys('Escape');
    await waitFor('the print dialog to close', () => !xdotool('search', '--onlyvisible', '--name', '^Print$'));
    assert.equal(await host.execute(`return document.querySelectorAll('.list-modal .rl-row').length`), listRows);
  });
});
