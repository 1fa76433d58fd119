import { beforeEach, describe, expect, it, vi } from 'vitest';

// A stand-in for the widget set: records what is on screen.
const widgets = vi.hoisted(() => {
  const shown: Array<{ kind: string; text: string; duration: number }> = [];
  const dialogs: Array<{ options: Record<string, unknown> }> = [];
  const message = Object.fromEntries(
    ['success', 'warning', 'error', 'info', 'loading'].map((kind) => [
      kind,
      (text: string, o: { duration: number }) => {
        const entry = { kind, text, duration: o.duration };
        shown.push(entry);
        return { destroy: () => shown.splice(shown.indexOf(entry), 1) };
      },
    ]),
  );
  const openNotice = (options: Record<string, unknown>) => {
    const handle = { options, destroy: () => {} };
    dialogs.push(handle);
    return handle;
  };
  const api = { message, openNotice };
  return { shown, dialogs, create: vi.fn(() => api) };
});

vi.mock('./feedback-widgets', () => ({ createFeedbackWidgets: widgets.create }));

// Fresh module per test: the widget set is loaded once per run.
async function load() {
  vi.resetModules();
  return import('./feedback');
}

beforeEach(() => {
  widgets.shown.length = 0;
  widgets.dialogs.length = 0;
  widgets.create.mockClear();
});

describe('toast', () => {
  it.each([
    ['default display time', undefined, 3000],
    ['a given display time', 8000, 8000],
    ['0 stays until removed', 0, 0],
  ])('%s', async (_name, duration, expected) => {
    const { toast } = await load();
    toast.loading('正在检查更新…', duration === undefined ? undefined : { duration });
    await vi.waitFor(() => expect(widgets.shown).toEqual([{ kind: 'loading', text: '正在检查更新…', duration: expected }]));
  });

  it('shows toasts asked for before the widget set loaded, in order, except one removed meanwhile', async () => {
    const { toast } = await load();
    toast.error('验证码加载失败，点击图片重试');
    toast.info('removed before it could show').destroy();
    toast.warning('请输入手机号');
    expect(widgets.shown).toEqual([]);

    await vi.waitFor(() => expect(widgets.shown).toHaveLength(2));
    expect(widgets.shown.map((t) => t.text)).toEqual(['验证码加载失败，点击图片重试', '请输入手机号']);
    expect(widgets.create).toHaveBeenCalledTimes(1);
  });

  it('once loaded shows a toast at once, and its handle removes it', async () => {
    const { toast, prefetchFeedback } = await load();
    prefetchFeedback();
    await vi.waitFor(() => expect(widgets.create).toHaveBeenCalled());
    await Promise.resolve();
    const handle = toast.loading('正在下载…', { duration: 0 });
    expect(widgets.shown.map((t) => t.text)).toEqual(['正在下载…']);
    handle.destroy();
    expect(widgets.shown).toEqual([]);
  });

  it('tries the widget set again for the next toast when it failed to load', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    widgets.create.mockImplementationOnce(() => {
      throw new Error('chunk failed');
    });
    const { toast } = await load();
    toast.error('first');
    await vi.waitFor(() => expect(console.error).toHaveBeenCalled());
    toast.error('second');
    await vi.waitFor(() => expect(widgets.shown.map((t) => t.text)).toEqual(['second']));
  });
});

describe('dialog', () => {
  it('a dialog closed before the widget set loaded never opens', async () => {
    const { dialog } = await load();
    dialog.warning({ title: 't', content: 'c', confirmText: '确定' }).destroy();
    dialog.warning({ title: 'kept', content: 'c', confirmText: '确定' });
    await vi.waitFor(() => expect(widgets.dialogs).toHaveLength(1));
    expect(widgets.dialogs[0]!.options.title).toBe('kept');
  });
});
