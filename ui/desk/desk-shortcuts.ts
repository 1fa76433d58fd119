// The desk's keyboard shortcuts: which key does what, and when none fires —
// while the user types in a field or works in any dialog or open menu.
export type DeskShortcut =
  | { kind: 'previousDay' }
  | { kind: 'nextDay' }
  | { kind: 'today' }
  | { kind: 'meal'; index: number }
  | { kind: 'newReservation' }
  | { kind: 'search' }
  | { kind: 'refresh' }
  | { kind: 'help' };

type KeyPress = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>;

/** The shortcuts as the help dialog lists them, in this order. */
export const SHORTCUT_HELP: ReadonlyArray<{ keys: string; text: string }> = [
  { keys: '← / →', text: '前一天 / 后一天' },
  { keys: 'T', text: '回到今天' },
  { keys: '1–9', text: '按顺序切换餐段' },
  { keys: 'N', text: '新增预订' },
  { keys: 'Ctrl+F', text: '搜索预订' },
  { keys: 'F5', text: '立即刷新' },
  { keys: '?', text: '查看快捷键' },
];

export function shortcutOf(event: KeyPress): DeskShortcut | null {
  const { key, ctrlKey, metaKey, altKey } = event;
  if (altKey) return null;
  if (ctrlKey || metaKey) return key === 'f' || key === 'F' ? { kind: 'search' } : null;
  switch (key) {
    case 'ArrowLeft':
      return { kind: 'previousDay' };
    case 'ArrowRight':
      return { kind: 'nextDay' };
    case 't':
    case 'T':
      return { kind: 'today' };
    case 'n':
    case 'N':
      return { kind: 'newReservation' };
    case 'F5':
      return { kind: 'refresh' };
    case '?':
      return { kind: 'help' };
  }
  return /^[1-9]$/.test(key) ? { kind: 'meal', index: Number(key) - 1 } : null;
}

/** F5 and Ctrl+F never reach the browser: a reload would drop the desk, its find bar means nothing here. */
export const stopsBrowserDefault = (shortcut: DeskShortcut) => shortcut.kind === 'refresh' || shortcut.kind === 'search';

// Text fields, editable regions and the widget set's selects and pickers, which take keys themselves.
const TYPING = 'input, textarea, select, [contenteditable]:not([contenteditable="false"]), .n-base-selection, .n-input';

export function isTypingTarget(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(TYPING) !== null;
}

// Dialogs of every kind, and the widget set's menus and picker panels while they are open.
const OPEN_LAYERS = '[role="dialog"], .n-dropdown-menu, .n-date-panel, .n-time-picker-panel';

/** A dialog, a menu or a picker panel is on screen; a dialog kept drawn while closed is hidden by `v-show`. */
export function layerOpen(root: ParentNode = document): boolean {
  return [...root.querySelectorAll(OPEN_LAYERS)].some((el) => el.closest('[style*="display: none"]') === null);
}

/** The shortcut of a key press, or null when none applies or none may fire now. */
export function allowedShortcut(event: KeyPress & Pick<KeyboardEvent, 'target' | 'isComposing'>, dialogOpen: boolean): DeskShortcut | null {
  if (event.isComposing || dialogOpen || isTypingTarget(event.target)) return null;
  return shortcutOf(event);
}
