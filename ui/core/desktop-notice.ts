// The one way the desk tells the user of something that happened without
// them: a late guest, a reservation made or cancelled elsewhere. In the host
// with the window hidden or not focused it is a desktop notification whose
// click brings the window back and opens what it is about; otherwise, or when
// the desktop has no notification service, a toast in the window whose "查看"
// does the same.
//
// Each key is shown once for the life of the page: the callers may hand the
// same event in again (every refresh and every minute recompute it), and this
// module is where "once per reservation and event" is kept.
import { toast } from './feedback';
import { hostDesktop, isInHost } from './host';

export const DESK_NOTICE_DURATION_MS = 8000;

export interface DeskNotice {
  key: string; // one event of one reservation, e.g. "late:42"
  title: string;
  body: string;
}

const shownKeys = new Set<string>();
/** What a click on the desktop notification of a key opens. */
const openers = new Map<string, () => void>();
let subscription: Promise<unknown> | null = null;

function inBackground(): boolean {
  return document.hidden || !document.hasFocus();
}

function showToast(notice: DeskNotice, onOpen: () => void): void {
  const text = notice.body ? `${notice.title}：${notice.body}` : notice.title;
  toast.withAction(text, { text: '查看', run: onOpen }, { duration: DESK_NOTICE_DURATION_MS });
}

function listenForClicks(): Promise<unknown> {
  subscription ??= hostDesktop
    .onNoticeActivated((key) => {
      const open = openers.get(key);
      openers.delete(key);
      open?.();
    })
    .catch((error: unknown) => {
      subscription = null; // the next notice tries again
      console.warn('[notice] subscribe failed:', error);
    });
  return subscription;
}

export function showDeskNotice(notice: DeskNotice, onOpen: () => void): void {
  if (shownKeys.has(notice.key)) return;
  shownKeys.add(notice.key);
  if (!isInHost() || !inBackground()) {
    showToast(notice, onOpen);
    return;
  }
  openers.set(notice.key, onOpen);
  const fallBack = () => {
    openers.delete(notice.key);
    showToast(notice, onOpen);
  };
  void listenForClicks()
    .then(() => hostDesktop.showNotice({ key: notice.key, title: notice.title, body: notice.body }))
    .then(
      (shown) => {
        if (shown !== true) fallBack();
      },
      (error: unknown) => {
        console.warn('[notice] desktop notification failed:', error);
        fallBack();
      },
    );
}
