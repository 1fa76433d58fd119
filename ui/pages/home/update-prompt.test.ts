import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick, type VNodeChild } from 'vue';
import { dialog, toast, type DialogOptions } from '../../core/feedback';
import type { HostUpdate } from '../../core/host';
import { installFakeHost, type FakeHost } from '../../testing/fake-host';
import { createUpdatePrompt, DEFAULT_UPDATE_NOTES, UPDATE_DOWNLOAD_EVENT } from './update-prompt';

const loadingHandle = vi.hoisted(() => ({ destroy: vi.fn() }));
vi.mock('../../core/feedback', () => ({
  toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn(), loading: vi.fn(() => loadingHandle) },
  dialog: { warning: vi.fn(), success: vi.fn() },
}));

const UPDATE: HostUpdate = { rid: 7, currentVersion: '0.1.0', version: '0.2.0', body: '修复了若干问题' };
const MIB = 1024 * 1024;

let host: FakeHost | null = null;
let warn: ReturnType<typeof vi.spyOn>;

function inHost(check: () => unknown = () => UPDATE, extra: FakeHost['handlers'] = {}): FakeHost {
  host = installFakeHost({
    'updater.check': check,
    'updater.downloadAndInstall': () => null,
    'updater.close': () => null,
    'updater.cancel': () => true,
    'process.restart': () => null,
    ...extra,
  });
  return host;
}

const calls = (name: string) => host!.calls.filter((c) => c.name === name);
const prompts = () => vi.mocked(dialog.success).mock.calls.map(([options]) => options);
const lastPrompt = (): DialogOptions => prompts().at(-1)!;

/** What the prompt's content shows. */
function contentText(options: DialogOptions): string {
  const content = options.content;
  const view = mount({ render: () => (typeof content === 'string' ? content : content()) as VNodeChild });
  const text = view.text();
  view.unmount();
  return text;
}

beforeEach(() => {
  vi.clearAllMocks();
  vi.useFakeTimers();
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  host?.remove();
  host = null;
  vi.useRealTimers();
});

describe('automatic check', () => {
  it('asks the host 3 s after the desk opens and offers a newer version', async () => {
    inHost();
    const prompt = createUpdatePrompt();
    prompt.schedule();
    await vi.advanceTimersByTimeAsync(2999);
    expect(calls('updater.check')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await flushPromises();
    expect(calls('updater.check')).toHaveLength(1);
    expect(lastPrompt()).toMatchObject({ title: '发现新版本 0.2.0', confirmText: '立即更新', dismissText: '稍后再说' });
    expect(contentText(lastPrompt())).toBe('修复了若干问题');
    expect(toast.loading).not.toHaveBeenCalled();
  });

  it.each([
    ['no notes', undefined, DEFAULT_UPDATE_NOTES],
    ['empty notes', '', DEFAULT_UPDATE_NOTES],
    ['notes', '新增预订提醒\n修复了打印问题', '新增预订提醒\n修复了打印问题'],
  ])('%s', async (_name, body, shown) => {
    inHost(() => ({ ...UPDATE, body }));
    createUpdatePrompt().promptAppUpdate();
    await flushPromises();
    expect(contentText(lastPrompt())).toBe(shown);
  });

  it('shows nothing when there is nothing newer, and only warns in the console when the check fails', async () => {
    inHost(() => null);
    createUpdatePrompt().promptAppUpdate();
    await flushPromises();
    host!.handlers['updater.check'] = () => Promise.reject('network down');
    createUpdatePrompt().promptAppUpdate();
    await flushPromises();
    expect(dialog.success).not.toHaveBeenCalled();
    expect(toast.error).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith('[updater] 检查更新失败：', 'network down');
  });

  it('outside the host asks nothing and shows nothing', async () => {
    const prompt = createUpdatePrompt();
    prompt.schedule();
    await vi.advanceTimersByTimeAsync(3000);
    await flushPromises();
    expect(dialog.success).not.toHaveBeenCalled();
    expect(toast.info).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });

  it('leaving the desk within 3 s cancels it; opening the desk again offers a declined update again', async () => {
    inHost();
    const prompt = createUpdatePrompt();
    prompt.schedule();
    await vi.advanceTimersByTimeAsync(2000);
    prompt.cancel();
    await vi.advanceTimersByTimeAsync(5000);
    expect(calls('updater.check')).toHaveLength(0);

    prompt.schedule();
    await vi.advanceTimersByTimeAsync(3000);
    await flushPromises();
    lastPrompt().onClosed!(); // 稍后再说
    await flushPromises();
    expect(calls('updater.close')).toEqual([{ name: 'updater.close', args: { rid: 7 } }]);

    prompt.schedule();
    await vi.advanceTimersByTimeAsync(3000);
    await flushPromises();
    expect(prompts()).toHaveLength(2);
  });
});

describe('manual check', () => {
  it('outside the host says at once that updates are not supported', async () => {
    await createUpdatePrompt().checkForUpdate();
    expect(toast.info).toHaveBeenCalledWith('当前环境不支持检查更新');
    expect(toast.loading).not.toHaveBeenCalled();
  });

  it('with nothing newer ends with 当前已是最新版本 and no dialog', async () => {
    inHost(() => null);
    await createUpdatePrompt().checkForUpdate();
    expect(toast.loading).toHaveBeenCalledWith('正在检查更新…', { duration: 0 });
    expect(loadingHandle.destroy).toHaveBeenCalledTimes(1);
    expect(toast.success).toHaveBeenCalledWith('当前已是最新版本');
    expect(dialog.success).not.toHaveBeenCalled();
  });

  it.each([
    ['an unknown failure', 'timed out', '检查更新失败，请确认网络后重试'],
    ['no connection', 'network: the request to https://h/latest.json failed', '检查更新失败，请确认网络后重试'],
    ['nothing published', 'http-404: the update endpoint answered with status 404', '检查更新失败：服务器上还没有发布任何版本'],
    ['a server error', 'http-503: the update endpoint answered with status 503', '检查更新失败：服务器返回 503，请稍后重试'],
    ['a build without a key', 'no-update-key: this build has no update public key', '检查更新失败：此版本没有配置更新密钥，不能在线更新'],
    ['a silent server', 'stalled: the request received nothing for 30000 ms', '检查更新失败：服务器长时间没有响应，请稍后重试'],
  ])('a failed check (%s) removes the loading toast and says why', async (_name, reason, text) => {
    inHost(() => Promise.reject(reason));
    await createUpdatePrompt().checkForUpdate();
    expect(loadingHandle.destroy).toHaveBeenCalledTimes(1);
    expect(toast.error).toHaveBeenCalledWith(text);
    expect(warn).toHaveBeenCalledWith('[updater] 检查更新失败：', reason);
    expect(dialog.success).not.toHaveBeenCalled();
  });

  it('offers a newer version; a second offer while one is open is dropped and its handle closed', async () => {
    inHost();
    const prompt = createUpdatePrompt();
    await prompt.checkForUpdate();
    expect(loadingHandle.destroy).toHaveBeenCalledTimes(1);
    expect(lastPrompt().title).toBe('发现新版本 0.2.0');
    host!.handlers['updater.check'] = () => ({ ...UPDATE, rid: 8 });
    await prompt.checkForUpdate();
    await flushPromises();
    expect(prompts()).toHaveLength(1);
    expect(calls('updater.close')).toEqual([{ name: 'updater.close', args: { rid: 8 } }]);
  });
});

describe('立即更新', () => {
  async function offer(extra: FakeHost['handlers'] = {}) {
    inHost(() => UPDATE, extra);
    createUpdatePrompt().promptAppUpdate();
    await flushPromises();
    return lastPrompt();
  }

  it('shows the download progress, then has the host install and restart', async () => {
    let finish!: () => void;
    const options = await offer({
      'updater.downloadAndInstall': () => new Promise<null>((resolve) => (finish = () => resolve(null))),
    });
    expect(options.lockWhileBusy).toBe(true);
    const done = options.onConfirm!() as Promise<unknown>;
    await flushPromises();
    expect(calls('updater.downloadAndInstall')).toEqual([{ name: 'updater.downloadAndInstall', args: { rid: 7 } }]);
    expect(host!.listenerCount(UPDATE_DOWNLOAD_EVENT)).toBe(1);
    expect(contentText(options)).toContain('正在下载更新，完成后将自动重启…');

    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Started', data: { contentLength: 20 * MIB } });
    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Progress', data: { chunkLength: 3 * MIB } });
    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Progress', data: { chunkLength: 2 * MIB } });
    await nextTick();
    expect(contentText(options)).toContain('5.0 MB / 20.0 MB');
    expect(calls('process.restart')).toHaveLength(0);

    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Finished' });
    finish();
    await done;
    expect(calls('process.restart')).toHaveLength(1);
    expect(host!.listenerCount(UPDATE_DOWNLOAD_EVENT)).toBe(0);
    expect(toast.error).not.toHaveBeenCalled();
  });

  it('a download of unknown size shows the size received', async () => {
    let finish!: () => void;
    const options = await offer({
      'updater.downloadAndInstall': () => new Promise<null>((resolve) => (finish = () => resolve(null))),
    });
    const done = options.onConfirm!() as Promise<unknown>;
    await flushPromises();
    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Started', data: { contentLength: null } });
    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Progress', data: { chunkLength: 512 * 1024 } });
    await nextTick();
    expect(contentText(options)).toContain('512.0 KB');
    expect(contentText(options)).not.toContain('/');
    finish();
    await done;
  });

  it.each([
    ['the restart fails', 'process.restart', 'cannot start', '更新失败，请稍后重试'],
    ['a bad signature', 'updater.downloadAndInstall', 'signature: the update 0.2.0 was not installed: signature mismatch', '更新失败：签名校验失败，安装包不可信，请联系管理员'],
    ['a folder the user may not write', 'updater.downloadAndInstall', 'not-writable: cannot update /opt/sevaro/sevaro', '更新失败：没有写入此文件夹的权限，请联系管理员'],
    ['a broken connection', 'updater.downloadAndInstall', 'network: the package download failed', '更新失败：下载中断，请稍后重试'],
    ['a stalled download', 'updater.downloadAndInstall', 'stalled: the package download received nothing for 30000 ms', '更新失败：下载长时间没有进展，已停止，请稍后重试'],
    ['a missing package', 'updater.downloadAndInstall', 'http-404: the package download answered with status 404', '更新失败：服务器返回 404，请联系管理员'],
    ['a server error', 'updater.downloadAndInstall', 'http-502: the package download answered with status 502', '更新失败：服务器返回 502，请稍后重试'],
  ])('%s: its words in the toast, the reason in the console, the dialog closes', async (_name, failing, reason, text) => {
    const options = await offer({ [failing]: () => Promise.reject(reason) });
    const result = await (options.onConfirm!() as Promise<unknown>);
    expect(result).not.toBe(false);
    expect(toast.error).toHaveBeenCalledWith(text);
    expect(warn).toHaveBeenCalledWith('[updater] 安装更新失败：', reason);
    expect(host!.listenerCount(UPDATE_DOWNLOAD_EVENT)).toBe(0);
    expect(contentText(options)).toBe('修复了若干问题');
  });

  it('shows the speed and the time left, and a download that stops slows to 0 B/s', async () => {
    const options = await offer({ 'updater.downloadAndInstall': () => new Promise(() => {}) });
    void options.onConfirm!();
    await flushPromises();
    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Started', data: { contentLength: 100 * 1024 } });
    await nextTick();
    expect(contentText(options)).toContain('正在计算速度…');
    await vi.advanceTimersByTimeAsync(2000);
    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Progress', data: { chunkLength: 20 * 1024 } });
    await nextTick();
    expect(contentText(options)).toContain('10.0 KB/s · 剩余约 8 秒');
    await vi.advanceTimersByTimeAsync(8000); // nothing arrives
    expect(contentText(options)).toContain('0 B/s');
    expect(contentText(options)).not.toContain('剩余');
  });

  it('取消下载 stops the download; nothing is installed and no failure is shown', async () => {
    let reject!: (reason: unknown) => void;
    const options = await offer({
      'updater.downloadAndInstall': () => new Promise((_resolve, fail) => (reject = fail)),
    });
    const cancel = options.cancelWhileBusy!;
    expect(cancel.text).toBe('取消下载');
    expect(cancel.available()).toBe(false); // nothing downloads before 立即更新
    const done = options.onConfirm!() as Promise<unknown>;
    await flushPromises();
    expect(cancel.available()).toBe(true);
    cancel.cancel();
    await flushPromises();
    expect(calls('updater.cancel')).toEqual([{ name: 'updater.cancel', args: { rid: 7 } }]);
    expect(cancel.available()).toBe(false);
    expect(contentText(options)).toContain('正在取消下载…');

    reject('cancelled: the package download of https://h/sevaro-0.2.0 was cancelled');
    expect(await done).not.toBe(false);
    expect(toast.info).toHaveBeenCalledWith('已取消下载');
    expect(toast.error).not.toHaveBeenCalled();
    expect(calls('process.restart')).toHaveLength(0);
    expect(host!.listenerCount(UPDATE_DOWNLOAD_EVENT)).toBe(0);
  });

  it('once everything has arrived the download can no longer be cancelled', async () => {
    const options = await offer({ 'updater.downloadAndInstall': () => new Promise(() => {}) });
    void options.onConfirm!();
    await flushPromises();
    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Started', data: { contentLength: 4 } });
    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Progress', data: { chunkLength: 4 } });
    host!.emitEvent(UPDATE_DOWNLOAD_EVENT, { event: 'Finished' });
    await nextTick();
    expect(options.cancelWhileBusy!.available()).toBe(false);
    expect(contentText(options)).toContain('下载完成，正在校验并安装…');
  });
});

describe('a copy installed by the package manager', () => {
  it.each([
    ['notes', '修复了若干问题', '修复了若干问题新版本 0.2.0 可用，请通过系统的软件包管理器更新'],
    ['no notes', undefined, '新版本 0.2.0 可用，请通过系统的软件包管理器更新'],
  ])('is told to update through the package manager, with no button that installs (%s)', async (_name, body, shown) => {
    inHost(() => ({ ...UPDATE, body, bundleType: 'deb' }));
    await createUpdatePrompt().checkForUpdate();
    const options = lastPrompt();
    expect(options).toMatchObject({ title: '发现新版本 0.2.0', confirmText: '知道了' });
    expect(options.dismissText).toBeUndefined();
    expect(options.onConfirm).toBeUndefined();
    expect(contentText(options)).toBe(shown);
    options.onClosed!();
    await flushPromises();
    expect(calls('updater.close')).toEqual([{ name: 'updater.close', args: { rid: 7 } }]);
    expect(calls('updater.downloadAndInstall')).toHaveLength(0);
  });

  it.each([['bin'], ['unknown'], [undefined]])('a copy of bundle kind %s is offered the install', async (bundleType) => {
    inHost(() => ({ ...UPDATE, bundleType }));
    createUpdatePrompt().promptAppUpdate();
    await flushPromises();
    expect(lastPrompt()).toMatchObject({ confirmText: '立即更新', dismissText: '稍后再说' });
    expect(contentText(lastPrompt())).not.toContain('软件包管理器');
  });
});
