// The speed of a download and the time it still needs, from the bytes
// received over the last few seconds. A download that stops receiving slows
// to 0 here as time passes, so the figures are refreshed on a timer as well as
// on each piece.

/** Speeds are measured over this much of the recent past. */
export const SPEED_WINDOW_MS = 5000;
/** No speed is shown before the download has run this long. */
export const FIRST_SPEED_AFTER_MS = 1000;

export interface DownloadFigures {
  /** Bytes per second, or null while too early to tell. */
  bytesPerSecond: number | null;
  /** Seconds still needed, or null when the size or the speed is unknown (or 0). */
  secondsLeft: number | null;
}

export function createDownloadMeter(now: () => number = () => Date.now()) {
  const started = now();
  // (time, bytes received by then), oldest first; of those older than the
  // window only the newest is kept, as the point the speed is measured from.
  const samples: Array<{ at: number; received: number }> = [{ at: started, received: 0 }];

  function record(received: number): void {
    const at = now();
    samples.push({ at, received });
    while (samples.length > 1 && samples[1]!.at <= at - SPEED_WINDOW_MS) samples.shift();
  }

  function figures(received: number, total: number | null): DownloadFigures {
    const at = now();
    if (at - started < FIRST_SPEED_AFTER_MS) return { bytesPerSecond: null, secondsLeft: null };
    let from = samples[0]!;
    for (const sample of samples) if (sample.at <= at - SPEED_WINDOW_MS) from = sample;
    const seconds = (at - from.at) / 1000;
    const bytesPerSecond = seconds > 0 ? Math.max(0, received - from.received) / seconds : 0;
    const secondsLeft =
      total !== null && bytesPerSecond > 0 ? Math.max(0, total - received) / bytesPerSecond : null;
    return { bytesPerSecond, secondsLeft };
  }

  return { record, figures };
}

const KIB = 1024;
const MIB = 1024 * 1024;

export function formatSize(bytes: number): string {
  if (bytes < MIB) return `${(bytes / KIB).toFixed(1)} KB`;
  return `${(bytes / MIB).toFixed(1)} MB`;
}

export function formatSpeed(bytesPerSecond: number): string {
  if (bytesPerSecond < KIB) return `${Math.round(bytesPerSecond)} B/s`;
  if (bytesPerSecond < MIB) return `${(bytesPerSecond / KIB).toFixed(1)} KB/s`;
  return `${(bytesPerSecond / MIB).toFixed(1)} MB/s`;
}

/** "剩余约 45 秒", "剩余约 3 分 20 秒", "剩余约 21 小时 5 分". */
export function formatTimeLeft(seconds: number): string {
  const whole = Math.max(1, Math.ceil(seconds));
  if (whole < 60) return `剩余约 ${whole} 秒`;
  if (whole < 3600) return `剩余约 ${Math.floor(whole / 60)} 分 ${whole % 60} 秒`;
  return `剩余约 ${Math.floor(whole / 3600)} 小时 ${Math.floor((whole % 3600) / 60)} 分`;
}
