import { describe, expect, it, vi } from 'vitest';
import { ref } from 'vue';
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

describe('an action that can be stopped while it runs', () => {
  it('turns dismissal into stopping it while it can, and locks the dialog once it cannot', async () => {
    const stoppable = ref(true);
    const cancel = vi.fn(() => (stoppable.value = false));
    let settle!: () => void;
    const confirmation = createConfirmation({
      dismissText: '稍后再说',
      lockWhileBusy: true,
      cancelWhileBusy: { text: '取消下载', available: () => stoppable.value, cancel },
      onConfirm: () => new Promise<void>((resolve) => (settle = resolve)),
    });
    expect([confirmation.dismissText.value, confirmation.locked.value]).toEqual(['稍后再说', false]);
    const outcome = confirmation.confirm();
    expect([confirmation.dismissText.value, confirmation.locked.value]).toEqual(['取消下载', false]);
    expect(confirmation.dismiss()).toBe(false);
    expect(cancel).toHaveBeenCalledTimes(1);
    // Stopping is under way (or too late): nothing closes the dialog until the action settles.
    expect([confirmation.locked.value, confirmation.dismiss()]).toEqual([true, false]);
    expect(cancel).toHaveBeenCalledTimes(1);
    settle();
    expect(await outcome).toBe(true);
    expect([confirmation.dismissText.value, confirmation.dismiss()]).toEqual(['稍后再说', true]);
  });
});
