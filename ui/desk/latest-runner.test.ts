import { describe, expect, it } from 'vitest';
import { createLatestRunner } from './latest-runner';

/** A task the test settles by hand; it fails like a request when its signal aborts. */
function pendingTask<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  let signal: AbortSignal | undefined;
  const task = (s?: AbortSignal) =>
    new Promise<T>((res, rej) => {
      signal = s;
      resolve = res;
      reject = rej;
      s?.addEventListener('abort', () => rej(new Error('aborted')));
    });
  return { task, resolve: (v: T) => resolve(v), reject: (e: unknown) => reject(e), signal: () => signal };
}

describe('latest-only runner', () => {
  it('with abortPrevious a newer run cancels the older request, which ends stale', async () => {
    const runner = createLatestRunner();
    const first = pendingTask<string>();
    const second = pendingTask<string>();
    const firstRun = runner.run(first.task);
    const secondRun = runner.run(second.task);
    expect(first.signal()?.aborted).toBe(true);
    second.resolve('two');
    await expect(firstRun).resolves.toEqual({ stale: true });
    await expect(secondRun).resolves.toEqual({ stale: false, data: 'two' });
  });

  it('without abortPrevious older runs finish but are only marked stale', async () => {
    const runner = createLatestRunner({ abortPrevious: false });
    const first = pendingTask<string>();
    const second = pendingTask<string>();
    const firstRun = runner.run(first.task);
    const secondRun = runner.run(second.task);
    expect(first.signal()).toBeUndefined();
    second.resolve('two');
    first.resolve('one');
    await expect(firstRun).resolves.toEqual({ stale: true });
    await expect(secondRun).resolves.toEqual({ stale: false, data: 'two' });
  });

  it.each([
    ['the newest run fails: the error reaches the caller', false, 'rejects'],
    ['an older run fails: stale', true, 'stale'],
  ])('%s', async (_name, overtaken, outcome) => {
    const runner = createLatestRunner({ abortPrevious: false });
    const task = pendingTask<string>();
    const run = runner.run(task.task);
    if (overtaken) void runner.run(pendingTask<string>().task);
    task.reject(new Error('boom'));
    if (outcome === 'rejects') await expect(run).rejects.toThrow('boom');
    else await expect(run).resolves.toEqual({ stale: true });
  });

  it('abort() cancels the current run, which ends stale instead of failing', async () => {
    const runner = createLatestRunner();
    const task = pendingTask<string>();
    const run = runner.run(task.task);
    runner.abort();
    expect(task.signal()?.aborted).toBe(true);
    await expect(run).resolves.toEqual({ stale: true });
  });

  it('abort() makes a run without a signal stale too: its answer is dropped', async () => {
    const runner = createLatestRunner({ abortPrevious: false });
    const task = pendingTask<string>();
    const run = runner.run(task.task);
    runner.abort();
    task.resolve('late');
    await expect(run).resolves.toEqual({ stale: true });
  });

  it('a finished run no longer holds a handle that a later abort() could reach', async () => {
    const runner = createLatestRunner();
    const task = pendingTask<string>();
    const run = runner.run(task.task);
    task.resolve('done');
    await run;
    runner.abort();
    expect(task.signal()?.aborted).toBe(false);
  });
});
