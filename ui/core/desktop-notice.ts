// The one way the desk tells the user of something that happened without
// them: a late guest, a reservation made or cancelled elsewhere. For now an
// in-window toast whose "查看" opens what it is about.
//
// Each key is shown once for the life of the page: the callers may hand the
// same event in again (every refresh and every minute recompute it), and this
// module is where "once per reservation and event" is kept.
import { toast } from './feedback';

export const DESK_NOTICE_DURATION_MS = 8000;

// Keys name one event of one reservation, e.g. "late:42".
const shownKeys = new Set<string>();

export function showDeskNotice(notice: { key: string; title: string; body: string }, onOpen: () => void): void {
  if (shownKeys.has(notice.key)) return;
  shownKeys.add(notice.key);
  toast.withAction(`${notice.title}：${notice.body}`, { text: '查看', run: onOpen }, { duration: DESK_NOTICE_DURATION_MS });
}
