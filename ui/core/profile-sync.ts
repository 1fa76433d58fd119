// Re-reads the signed-in profile; concurrent callers share one request.
import { isUnauthorizedError } from './api-error';
import { getCurrentUser } from './auth-api';
import type { UserStore } from './user-store';

export const PROFILE_SYNC_MS = 30 * 60 * 1000;

export type SyncOutcome = { ok: true } | { ok: false; unauthorized: boolean };

let inFlight: Promise<SyncOutcome> | null = null;

export function isProfileStale(user: Pick<UserStore, 'userInfo' | 'syncedAt'>, now: number): boolean {
  return user.userInfo === null || user.syncedAt === 0 || now - user.syncedAt > PROFILE_SYNC_MS;
}

async function fetchProfile(user: UserStore): Promise<SyncOutcome> {
  try {
    const profile = await getCurrentUser();
    user.applyProfile(profile ?? {});
    return { ok: true };
  } catch (error) {
    return { ok: false, unauthorized: isUnauthorizedError(error) };
  }
}

export function syncProfile(user: UserStore): Promise<SyncOutcome> {
  if (inFlight) return inFlight;
  const pending = fetchProfile(user).finally(() => {
    inFlight = null;
  });
  inFlight = pending;
  return pending;
}
