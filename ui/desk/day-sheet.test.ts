import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { buildDayCsv, CSV_HEADER, dayCsvFileName, daySheetCounts, daySheetDateLabel, groupDaySheet, NO_MEAL_PERIOD } from './day-sheet';
import type { Reservation } from './types';

const row = (id: number, fields: Partial<Reservation>): Reservation => ({ id, status: 1, ...fields });
const table = (name: string, area?: string) => ({ name, category: area ? { name: area } : null });

const DAY: Reservation[] = [
  row(1, { reservationTime: '18:30:00', mealPeriodName: '晚餐', diningTable: table('A2', '大厅'), customerName: '王', partySize: 4, status: 2 }),
  row(2, { reservationTime: '11:30:00', mealPeriodName: '午餐', diningTable: table('B1'), customerName: '李', partySize: 2 }),
  row(3, { reservationTime: '17:45:00', mealPeriodName: '晚餐', diningTable: table('A10'), partySize: null, status: 3 }),
  row(4, { mealPeriodName: '午餐', diningTable: table('C1'), customerName: '赵', partySize: 6, status: 9 }),
  row(5, { reservationTime: '12:00:00', diningTable: table('D1'), customerName: '钱', partySize: 3 }),
  row(6, { reservationTime: '17:45:00', mealPeriodName: '晚餐', diningTable: table('A9'), customerName: '孙', partySize: 2 }),
];

describe('the printed day sheet', () => {
  it('groups by meal period in the order of their first reservation, each by time; rows without a period last', () => {
    const groups = groupDaySheet(DAY);
    expect(groups.map((g) => [g.mealPeriod, g.lines.map((l) => l.id)])).toEqual([
      ['午餐', [2, 4]], // a row without a time after the timed ones
      ['晚餐', [6, 3, 1]], // equal times by table, A9 before A10
      [NO_MEAL_PERIOD, [5]],
    ]);
    expect(groups[1]!.lines[2]).toMatchObject({ time: '18:30', table: 'A2', area: '大厅', guest: '王', partySize: 4, state: '已到店' });
    expect(groups[0]!.lines[1]).toMatchObject({ time: '', partySize: 6, state: '—' });
  });

  it('counts reservations, guests and each state', () => {
    expect(daySheetCounts(DAY)).toEqual({
      reservations: 6,
      guests: 17,
      byState: [{ state: '已预订', count: 3 }, { state: '已到店', count: 1 }, { state: '已完成', count: 1 }, { state: '—', count: 1 }],
    });
    expect(daySheetCounts([])).toEqual({ reservations: 0, guests: 0, byState: [] });
  });

  it('dates the sheet with the weekday and the lunar label', () => {
    expect(daySheetDateLabel('2026-02-17')).toBe('2026年2月17日 周二 正月初一');
  });
});

describe('the day as CSV', () => {
  const lines = (csv: string) => csv.slice(1).split('\r\n');

  it('starts with a byte-order mark and the Chinese header; an empty day is the header alone', () => {
    const csv = buildDayCsv('2026-12-14', []);
    expect(csv.charCodeAt(0)).toBe(0xfeff);
    expect(csv).toBe('\uFEFF日期,餐段,时间,桌位,区域,客户,电话,人数,备注,状态\r\n');
    expect(CSV_HEADER).toHaveLength(10);
  });

  it('writes one row per reservation in the order of the sheet, with the full phone and every field', () => {
    const csv = buildDayCsv('2026-12-14', [
      row(1, { reservationTime: '18:30:00', mealPeriodName: '晚餐', diningTable: table('A2', '大厅'), customerName: '王先生', customerPhone: '13800000001', partySize: 4, notes: '靠窗', status: 2 }),
      row(2, { reservationTime: '11:30:00', mealPeriodName: '午餐', diningTable: table('B1') }),
    ]);
    expect(lines(csv).slice(1)).toEqual([
      '2026-12-14,午餐,11:30,B1,,,,,,已预订',
      '2026-12-14,晚餐,18:30,A2,大厅,王先生,13800000001,4,靠窗,已到店',
      '',
    ]);
  });

  it('quotes commas, quotes and line breaks as RFC 4180 says, and guards cells a spreadsheet would run as formulas', () => {
    const cases: Array<[string, string]> = [
      ['生日, 带蛋糕', '"生日, 带蛋糕"'],
      ['要"安静"的位置', '"要""安静""的位置"'],
      ['第一行\n第二行', '"第一行\n第二行"'],
      ['回车\r\n换行', '"回车\r\n换行"'],
      ['=HYPERLINK("http://x")', `"'=HYPERLINK(""http://x"")"`],
      ['+1+1', "'+1+1"],
      ['-2', "'-2"],
      ['@SUM(A1)', "'@SUM(A1)"],
      ['a=b', 'a=b'],
    ];
    for (const [notes, cell] of cases) {
      const csv = buildDayCsv('2026-12-14', [row(1, { reservationTime: '12:00', mealPeriodName: '午餐', notes })]);
      expect(csv.slice(1).split('\r\n')[0]).toBe(CSV_HEADER.join(','));
      expect(csv.endsWith(`,${cell},已预订\r\n`), notes).toBe(true);
    }
    const named = buildDayCsv('2026-12-14', [row(1, { customerName: '=cmd|calc', customerPhone: '+8613800000001' })]);
    expect(lines(named)[1]).toBe("2026-12-14,未分餐段,,,,'=cmd|calc,'+8613800000001,,,已预订");
  });

  it('reads back row for row in Python\'s csv module, 300 reservations with awkward remarks', () => {
    const remarks = ['', '生日, 带蛋糕', '要"安静"的位置', '第一行\n第二行', '=1+2', '普通'];
    const day = Array.from({ length: 300 }, (_, i) =>
      row(i + 1, {
        reservationTime: `${String(10 + (i % 12)).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}:00`,
        mealPeriodName: i % 12 < 5 ? '午餐' : '晚餐',
        diningTable: table(`T${i}`, '大厅'),
        customerName: `客人${i}`,
        customerPhone: `138${String(i).padStart(8, '0')}`,
        partySize: (i % 10) + 1,
        notes: remarks[i % remarks.length],
        status: (i % 3) + 1,
      }),
    );
    const csv = buildDayCsv('2026-12-14', day);
    const script = 'import csv,io,json,sys\ndata=sys.stdin.buffer.read().decode("utf-8-sig")\nprint(json.dumps(list(csv.reader(io.StringIO(data, newline="")))))';
    const parsed = JSON.parse(execFileSync('python3', ['-c', script], { input: csv, encoding: 'utf8' })) as string[][];
    expect(parsed).toHaveLength(301);
    expect(parsed[0]).toEqual([...CSV_HEADER]);
    const expected = groupDaySheet(day).flatMap((g) =>
      g.lines.map((l) => ['2026-12-14', l.mealPeriod, l.time, l.table, l.area, l.guest, l.phone, String(l.partySize), l.notes.startsWith('=') ? `'${l.notes}` : l.notes, l.state]),
    );
    expect(parsed.slice(1)).toEqual(expected);
  });

  it('names the file after the store and the date, without characters a file name cannot hold', () => {
    expect(dayCsvFileName('一号店', '2026-12-14')).toBe('预订_一号店_2026-12-14.csv');
    expect(dayCsvFileName('A/B:店*?', '2026-12-14')).toBe('预订_A_B_店___2026-12-14.csv');
    expect(dayCsvFileName('  ', '2026-12-14')).toBe('预订_门店_2026-12-14.csv');
  });
});
