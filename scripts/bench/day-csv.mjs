// Builds the CSV of a day with `count` reservations (ui/desk/day-sheet.ts,
// loaded through Vite as the UI build sees it) `rounds` times, prints the
// median and slowest build time and writes the text to `out`.
// Usage: node scripts/bench/day-csv.mjs <out file> [count] [rounds]
import { writeFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';

const [out, count = '300', rounds = '200'] = process.argv.slice(2);
const server = await createServer({ server: { middlewareMode: true }, appType: 'custom', logLevel: 'silent' });
try {
  const { buildDayCsv } = await server.ssrLoadModule(fileURLToPath(new URL('../../ui/desk/day-sheet.ts', import.meta.url)));
  const remarks = ['', '生日, 带蛋糕', '要"安静"的位置', '第一行\n第二行', '=1+2', '靠窗'];
  const day = Array.from({ length: Number(count) }, (_, i) => ({
    id: i + 1,
    status: (i % 3) + 1,
    reservationTime: `${String(10 + (i % 12)).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}:00`,
    mealPeriodName: i % 12 < 5 ? '午餐' : '晚餐',
    diningTable: { name: `T${i}`, category: { name: '大厅' } },
    customerName: `客人${i}`,
    customerPhone: `138${String(i).padStart(8, '0')}`,
    partySize: (i % 10) + 1,
    notes: remarks[i % remarks.length],
  }));
  const times = [];
  let text = '';
  for (let i = 0; i < Number(rounds); i += 1) {
    const start = performance.now();
    text = buildDayCsv('2026-12-14', day);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  writeFileSync(out, text);
  const median = times[Math.floor(times.length / 2)];
  console.log(`build ${count} reservations (${Buffer.byteLength(text)} bytes): median ${median.toFixed(3)} ms, max ${times.at(-1).toFixed(3)} ms over ${rounds} rounds`);
} finally {
  await server.close();
}
