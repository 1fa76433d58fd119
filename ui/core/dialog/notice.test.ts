import { describe, expect, it, vi } from 'vitest';
import { createConfirmation } from './notice';

describe('confirm action', () => {
  it.each<[string, () => unknown, boolean, boolean]>([
    ['no result closes', () => undefined, false, true],
    ['false keeps it open', () => false, false, false],
    ['a promise of false keeps it open', () => Promise.resolve(false), true, false],
    ['a promise of anything else closes', () => Promise.resolve(1), true, true],
    ['a failed promise closes', () => Promise.reject(new Error('x')), true, true],
  ])('%s', async (_name, onConfirm, waits, closes) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const confirmation = createConfirmation({ onConfirm });
    const outcome = confirmation.confirm();
    expect(confirmation.busy.value).toBe(waits);
    expect(await outcome).toBe(closes);
    expect(confirmation.busy.value).toBe(false);
  });

  it('a dialog locked while busy cannot be dismissed until its action settles, and a second confirm meanwhile does nothing', async () => {
    let settle!: () => void;
    const onConfirm = vi.fn(() => new Promise<void>((resolve) => (settle = resolve)));
    const confirmation = createConfirmation({ lockWhileBusy: true, onConfirm });
    const outcome = confirmation.confirm();
    expect([confirmation.busy.value, confirmation.locked.value]).toEqual([true, true]);
    await expect(confirmation.confirm()).resolves.toBe(false);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    settle();
    expect(await outcome).toBe(true);
    expect([confirmation.busy.value, confirmation.locked.value]).toEqual([false, false]);
  });

  it('without lockWhileBusy a busy dialog stays dismissible', async () => {
    const confirmation = createConfirmation({ onConfirm: () => new Promise(() => {}) });
    void confirmation.confirm();
    expect([confirmation.busy.value, confirmation.locked.value]).toEqual([true, false]);
  });
});
