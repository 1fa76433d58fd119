import { beforeEach, describe, expect, it, vi } from 'vitest';
import { dialog, toast } from './feedback';

const naive = vi.hoisted(() => {
  const shown: Array<{ kind: string; text: string; duration: number }> = [];
  const dialogs: Array<{ options: Record<string, unknown>; loading: boolean }> = [];
  const message = Object.fromEntries(
    ['success', 'warning', 'error', 'info', 'loading'].map((kind) => [
      kind,
      (text: string, o: { duration: number }) => {
        shown.push({ kind, text, duration: o.duration });
        return { destroy: () => {} };
      },
    ]),
  );
  const open = (options: Record<string, unknown>) => {
    const handle = { options, loading: false, destroy: () => {} };
    dialogs.push(handle);
    return handle;
  };
  return { shown, dialogs, api: { message, dialog: { warning: open, success: open } } };
});

vi.mock('naive-ui', () => ({ createDiscreteApi: () => naive.api, zhCN: {}, dateZhCN: {} }));

beforeEach(() => {
  naive.shown.length = 0;
  naive.dialogs.length = 0;
});

describe('toast', () => {
  it.each([
    ['default display time', undefined, 3000],
    ['a given display time', 8000, 8000],
    ['0 stays until removed', 0, 0],
  ])('%s', (_name, duration, expected) => {
    toast.loading('正在检查更新…', duration === undefined ? undefined : { duration });
    expect(naive.shown).toEqual([{ kind: 'loading', text: '正在检查更新…', duration: expected }]);
  });
});

describe('dialog confirm action', () => {
  const confirm = (onConfirm: () => unknown) => {
    dialog.success({ title: 't', content: 'c', confirmText: '确定', onConfirm });
    const handle = naive.dialogs[0]!;
    return { handle, click: () => (handle.options.onPositiveClick as () => unknown)() };
  };

  it.each<[string, () => unknown, boolean]>([
    ['no result closes', () => undefined, true],
    ['false keeps it open', () => false, false],
    ['a promise of false keeps it open', () => Promise.resolve(false), false],
    ['a promise of anything else closes', () => Promise.resolve(1), true],
    ['a failed promise closes', () => Promise.reject(new Error('x')), true],
  ])('%s', async (_name, action, closes) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { handle, click } = confirm(action);
    const outcome = click();
    if (outcome instanceof Promise) expect(handle.loading).toBe(true);
    expect(await outcome).toBe(closes);
    expect(handle.loading).toBe(false);
  });
});
