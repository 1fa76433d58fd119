// A notice for the staff member about one thing on the desk (a table): a
// desktop notification when the app is in the background, a toast in the
// window otherwise or when the desktop has no notification service. Clicking
// the desktop notification brings the window back and opens that thing.
import { toast } from './feedback';
import { hostDesktop, isInHost } from './host';

export interface DeskNotice {
  key: string;
  title: string;
  body: string;
}

/** Keys shown as a toast already: each toast appears once. */
const toasted = new Set<string>();
/** What a click on the desktop notification of a key opens; the newest notice of a key wins. */
const openers = new Map<string, () => void>();
let subscription: Promise<unknown> | null = null;

function inBackground(): boolean {
  return document.hidden || !document.hasFocus();
}

function showToast(notice: DeskNotice): void {
  if (toasted.has(notice.key)) return;
  toasted.add(notice.key);
  toast.info(notice.body ? `${notice.title}：${notice.body}` : notice.title);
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

export function showDeskNotice(notice: { key: string; title: string; body: string }, onOpen: () => void): void {
  if (!isInHost() || !inBackground()) {
    showToast(notice);
    return;
  }
  openers.set(notice.key, onOpen);
  void listenForClicks()
    .then(() => hostDesktop.showNotice({ key: notice.key, title: notice.title, body: notice.body }))
    .then(
      (shown) => {
        if (shown === true) return;
        openers.delete(notice.key);
        showToast(notice);
      },
      (error: unknown) => {
        console.warn('[notice] desktop notification failed:', error);
        openers.delete(notice.key);
        showToast(notice);
      },
    );
}
