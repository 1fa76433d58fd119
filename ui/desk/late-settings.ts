// The user's late-guest settings: the grace time and whether a guest who
// becomes late is announced. Kept as JSON text; anything unreadable in it
// falls back to the default of that setting.
import { DEFAULT_GRACE_MINUTES } from './late-guests';

export interface LateSettings {
  graceMinutes: number;
  notify: boolean;
}

export const GRACE_MINUTES_MIN = 1;
export const GRACE_MINUTES_MAX = 120;
export const DEFAULT_LATE_SETTINGS: Readonly<LateSettings> = { graceMinutes: DEFAULT_GRACE_MINUTES, notify: true };

const isGrace = (v: unknown): v is number =>
  typeof v === 'number' && Number.isInteger(v) && v >= GRACE_MINUTES_MIN && v <= GRACE_MINUTES_MAX;

export function parseLateSettings(text: string | null): LateSettings {
  let stored: unknown;
  try {
    stored = text ? JSON.parse(text) : null;
  } catch {
    stored = null;
  }
  const record = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>) : {};
  return {
    graceMinutes: isGrace(record.graceMinutes) ? record.graceMinutes : DEFAULT_LATE_SETTINGS.graceMinutes,
    notify: typeof record.notify === 'boolean' ? record.notify : DEFAULT_LATE_SETTINGS.notify,
  };
}
