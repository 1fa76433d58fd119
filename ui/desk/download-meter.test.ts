import { describe, expect, it } from 'vitest';
import { createDownloadMeter, formatSpeed, formatTimeLeft } from './download-meter';

describe('download meter', () => {
  it('measures over the last seconds, so a download that stops slows to 0 and has no time left', () => {
    let now = 10_000;
    const meter = createDownloadMeter(() => now);
    now += 500;
    expect(meter.figures(0, 10_240)).toEqual({ bytesPerSecond: null, secondsLeft: null });
    now += 1500;
    meter.record(2048);
    expect(meter.figures(2048, 10_240)).toEqual({ bytesPerSecond: 1024, secondsLeft: 8 });
    now += 1000;
    meter.record(4096);
    expect(meter.figures(4096, null)).toEqual({ bytesPerSecond: 4096 / 3, secondsLeft: null });
    now += 6000; // nothing more arrives
    expect(meter.figures(4096, 10_240)).toEqual({ bytesPerSecond: 0, secondsLeft: null });
    now += 2000;
    meter.record(5120); // it goes on: 1024 bytes over the 8 s since the last piece before the window
    expect(meter.figures(5120, 10_240).bytesPerSecond).toBeCloseTo(1024 / 8, 5);
  });

  it.each([
    [4, '4 B/s'],
    [1536, '1.5 KB/s'],
    [3.2 * 1024 * 1024, '3.2 MB/s'],
  ])('speed %d', (bytesPerSecond, text) => expect(formatSpeed(bytesPerSecond)).toBe(text));

  it.each([
    [0.2, '剩余约 1 秒'],
    [45, '剩余约 45 秒'],
    [200, '剩余约 3 分 20 秒'],
    [76_000, '剩余约 21 小时 6 分'],
  ])('time left %d s', (seconds, text) => expect(formatTimeLeft(seconds)).toBe(text));
});
