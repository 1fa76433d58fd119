import { flushPromises } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../testing/fake-host';
import {
  closeWindow,
  isMaximized,
  minimizeWindow,
  onWindowResized,
  showWindow,
  toggleMaximizeWindow,
  WINDOW_RESIZED_EVENT,
} from './window';

let host: FakeHost | undefined;

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  host?.remove();
  host = undefined;
});

describe('window helpers', () => {
  it.each([
    ['closeWindow', closeWindow],
    ['minimizeWindow', minimizeWindow],
    ['toggleMaximizeWindow', toggleMaximizeWindow],
  ] as const)('%s outside the host logs its warning and resolves', async (name, helper) => {
    await expect(helper()).resolves.toBeNull();
    expect(console.warn).toHaveBeenCalledExactlyOnceWith(`[window] ${name} failed:`, expect.any(Error));
  });

  it.each([
    ['true from the host', () => true, true],
    ['false from the host', () => false, false],
    ['a failure', () => Promise.reject('gone'), false],
  ])('isMaximized yields %s', async (_name, answer, expected) => {
    host = installFakeHost({ 'window.isMaximized': answer });
    await expect(isMaximized()).resolves.toBe(expected);
  });

  it('showWindow does nothing outside the host and shows the window inside', async () => {
    await showWindow();
    expect(console.warn).not.toHaveBeenCalled();
    host = installFakeHost({ 'window.show': () => null });
    await showWindow();
    expect(host.calls.map((c) => c.name)).toEqual(['window.show']);
  });

  it.each([
    ['after the subscription was made', true],
    ['before the host has confirmed it', false],
  ])('a resize subscription stopped %s hears nothing more', async (_name, settleFirst) => {
    host = installFakeHost();
    const heard = vi.fn();
    const stop = onWindowResized(heard);
    if (settleFirst) {
      await flushPromises();
      host.emitEvent(WINDOW_RESIZED_EVENT);
      expect(heard).toHaveBeenCalledTimes(1);
    }
    stop();
    await flushPromises();
    host.emitEvent(WINDOW_RESIZED_EVENT);
    expect(host.listenerCount(WINDOW_RESIZED_EVENT)).toBe(0);
    expect(heard).toHaveBeenCalledTimes(settleFirst ? 1 : 0);
  });

  it('outside the host a resize subscription logs its failure and stops quietly', async () => {
    const stop = onWindowResized(() => {});
    await flushPromises();
    expect(console.warn).toHaveBeenCalledExactlyOnceWith('[window] resize subscribe failed:', expect.any(Error));
    expect(stop).not.toThrow();
  });
});
