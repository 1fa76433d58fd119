import { flushPromises } from '@vue/test-utils';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { h, nextTick, ref } from 'vue';
import { createFeedbackWidgets, type FeedbackWidgets } from '../feedback-widgets';
import type { DialogOptions } from './notice';

// The confirmation dialog as the app opens it: the widget set's modal host
// with the notice drawn in the dialog frame, in the document.
let widgets: FeedbackWidgets;
beforeAll(() => {
  widgets = createFeedbackWidgets(3000);
});

let open: { destroy(): void } | null = null;
afterEach(async () => {
  open?.destroy();
  await vi.waitFor(() => expect(document.querySelector('.notice-dialog')).toBeNull());
});

const notice = () => document.querySelector<HTMLElement>('.notice-dialog');
const buttons = () => [...document.querySelectorAll<HTMLButtonElement>('.notice-actions button')];
const button = (text: string) => buttons().find((b) => b.textContent!.trim() === text)!;

async function show(options: Partial<DialogOptions> = {}): Promise<void> {
  open = widgets.openNotice({ title: '取消预订', content: '确定取消 A01 的预订吗？', confirmText: '确定取消', dismissText: '再想想', ...options });
  await vi.waitFor(() => expect(notice()).not.toBeNull());
}

const pressEscape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true }));

describe('the confirmation dialog', () => {
  it('shows the title, the text and dismiss before confirm, in the frame with its close button', async () => {
    await show();
    expect(notice()!.querySelector('.dialog-title')!.textContent!.trim()).toBe('取消预订');
    expect(notice()!.querySelector('.notice-content')!.textContent).toBe('确定取消 A01 的预订吗？');
    expect(buttons().map((b) => b.textContent!.trim())).toEqual(['再想想', '确定取消']);
    expect(notice()!.querySelector('.dialog-close')).not.toBeNull();
  });

  it.each([
    ['a destructive action in the danger style', true, 'is-danger'],
    ['any other in the brand colour', false, 'is-primary'],
  ])('draws %s', async (_name, danger, style) => {
    await show({ danger });
    expect(button('确定取消').classList.contains(style)).toBe(true);
  });

  it('draws content that changes while it is open', async () => {
    const text = ref('正在下载…');
    await show({ content: () => h('p', { class: 'progress' }, text.value) });
    expect(notice()!.querySelector('.progress')!.textContent).toBe('正在下载…');
    text.value = '已下载 50%';
    await nextTick();
    expect(notice()!.querySelector('.progress')!.textContent).toBe('已下载 50%');
  });

  it.each<[string, () => void | Promise<void>]>([
    ['"再想想"', () => button('再想想').click()],
    ['the close button', () => notice()!.querySelector<HTMLButtonElement>('.dialog-close')!.click()],
    ['Esc', pressEscape],
  ])('%s closes it without confirming, and the closing is reported', async (_name, close) => {
    const onConfirm = vi.fn();
    const onClosed = vi.fn();
    await show({ onConfirm, onClosed });
    await close();
    await vi.waitFor(() => expect(notice()).toBeNull());
    expect(onClosed).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it.each([
    ['closes after its action', () => undefined, true],
    ['stays open when its action says false', () => false, false],
  ])('confirming %s', async (_name, onConfirm, closes) => {
    await show({ onConfirm });
    button('确定取消').click();
    await flushPromises();
    if (closes) await vi.waitFor(() => expect(notice()).toBeNull());
    else expect(notice()).not.toBeNull();
  });

  it('a dialog locked while its action runs offers no way out, and closes once the action settles', async () => {
    let settle!: () => void;
    await show({ lockWhileBusy: true, onConfirm: () => new Promise<void>((resolve) => (settle = resolve)) });
    button('确定取消').click();
    await flushPromises();
    expect(notice()!.querySelector('.dialog-close')).toBeNull();
    expect([button('再想想').disabled, button('确定取消').disabled]).toEqual([true, true]);
    pressEscape();
    button('再想想').click();
    await flushPromises();
    expect(notice()).not.toBeNull();

    settle();
    await vi.waitFor(() => expect(notice()).toBeNull());
  });
});
