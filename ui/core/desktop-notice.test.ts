import { flushPromises } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../testing/fake-host';

const toasts = vi.hoisted(() => ({ withAction: vi.fn() }));
vi.mock('./feedback', () => ({ toast: { withAction: toasts.withAction } }));

// The texts of the toasts shown, in order.
const toastTexts = () => toasts.withAction.mock.calls.map(([text]) => text as string);

let host: FakeHost | undefined;

// Fresh module per test: it remembers the keys it has toasted and its subscription.
async function load() {
  vi.resetModules();
  return (await import('./desktop-notice')).showDeskNotice;
}

function windowState({ hidden, focused }: { hidden: boolean; focused: boolean }) {
  vi.spyOn(document, 'hidden', 'get').mockReturnValue(hidden);
  vi.spyOn(document, 'hasFocus').mockReturnValue(focused);
}

const NOTICE = { key: 'table-7', title: 'A7 已到店', body: '张先生 4 人' };

beforeEach(() => {
  toasts.withAction.mockClear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  host?.remove();
  host = undefined;
});

describe('showDeskNotice', () => {
  it.each([
    ['hidden', { hidden: true, focused: false }],
    ['shown but not focused', { hidden: false, focused: false }],
  ])('in the host with the window %s asks for a desktop notification; its click opens the table', async (_name, state) => {
    host = installFakeHost({ 'notice.show': () => true });
    windowState(state);
    const showDeskNotice = await load();
    const open = vi.fn();
    showDeskNotice(NOTICE, open);
    await flushPromises();
    expect(host.calls).toEqual([{ name: 'notice.show', args: NOTICE }]);
    expect(toasts.withAction).not.toHaveBeenCalled();

    host.emitEvent('notice:activated', { key: 'another' });
    expect(open).not.toHaveBeenCalled();
    host.emitEvent('notice:activated', { key: 'table-7' });
    host.emitEvent('notice:activated', { key: 'table-7' }); // a second click of the same notice
    expect(open).toHaveBeenCalledOnce();
  });

  it.each([
    ['answers false (no notification service)', () => false],
    ['rejects', () => Promise.reject('notice.show: no bus')],
  ])('falls back to the in-window toast when the host %s, and a later click opens nothing', async (_name, answer) => {
    host = installFakeHost({ 'notice.show': answer });
    windowState({ hidden: true, focused: false });
    const showDeskNotice = await load();
    const open = vi.fn();
    showDeskNotice(NOTICE, open);
    await flushPromises();
    expect(toastTexts()).toEqual(['A7 已到店：张先生 4 人']);
    host.emitEvent('notice:activated', { key: 'table-7' });
    expect(open).not.toHaveBeenCalled();
    toasts.withAction.mock.calls[0][1].run(); // the toast's 查看
    expect(open).toHaveBeenCalledOnce();
  });

  it('asks the host once per key however often the event is handed in again', async () => {
    host = installFakeHost({ 'notice.show': () => true });
    windowState({ hidden: true, focused: false });
    const showDeskNotice = await load();
    for (let minute = 0; minute < 3; minute += 1) showDeskNotice(NOTICE, vi.fn());
    showDeskNotice({ ...NOTICE, key: 'table-8' }, vi.fn());
    await flushPromises();
    expect(host.calls.map((call) => call.args)).toEqual([NOTICE, { ...NOTICE, key: 'table-8' }]);
  });

  it('a focused window, or a plain browser, gets the toast once per key and no desktop notification', async () => {
    host = installFakeHost({ 'notice.show': () => true });
    windowState({ hidden: false, focused: true });
    let showDeskNotice = await load();
    showDeskNotice(NOTICE, vi.fn());
    showDeskNotice(NOTICE, vi.fn());
    showDeskNotice({ ...NOTICE, key: 'table-8', body: '' }, vi.fn());
    await flushPromises();
    expect(host.calls).toEqual([]);
    expect(toastTexts()).toEqual(['A7 已到店：张先生 4 人', 'A7 已到店']);

    host.remove();
    host = undefined;
    toasts.withAction.mockClear();
    windowState({ hidden: true, focused: false });
    showDeskNotice = await load();
    showDeskNotice(NOTICE, vi.fn());
    await flushPromises();
    expect(toasts.withAction).toHaveBeenCalledOnce();
  });
});
