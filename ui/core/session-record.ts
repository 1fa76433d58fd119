// The persisted part of the session (never the token), kept in browser storage.
import type { Restaurant, UserInfo } from './types';
import { SESSION_RECORD_KEY } from './storage-keys';

export interface SessionRecord {
  userInfo: UserInfo | null;
  restaurants: Restaurant[];
  restaurant: Restaurant | null;
  syncedAt: number;
}

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

/** The members of the stored record that are present and well-formed. */
export function readSessionRecord(): Partial<SessionRecord> {
  let parsed: unknown;
  try {
    const raw = localStorage.getItem(SESSION_RECORD_KEY);
    if (raw === null) return {};
    parsed = JSON.parse(raw);
  } catch {
    return {};
  }
  if (!isObject(parsed)) return {};
  const record: Partial<SessionRecord> = {};
  if ('userInfo' in parsed && (parsed.userInfo === null || isObject(parsed.userInfo))) {
    record.userInfo = parsed.userInfo as UserInfo | null;
  }
  if (Array.isArray(parsed.restaurants)) record.restaurants = parsed.restaurants as Restaurant[];
  if ('restaurant' in parsed && (parsed.restaurant === null || isObject(parsed.restaurant))) {
    record.restaurant = parsed.restaurant as Restaurant | null;
  }
  if (typeof parsed.syncedAt === 'number' && Number.isFinite(parsed.syncedAt)) record.syncedAt = parsed.syncedAt;
  return record;
}

export function writeSessionRecord(record: SessionRecord): void {
  try {
    localStorage.setItem(SESSION_RECORD_KEY, JSON.stringify(record));
  } catch {
    // Storage full or disabled: the session still works in memory.
  }
}
