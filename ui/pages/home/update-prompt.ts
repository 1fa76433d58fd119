// The desk's update prompt: a silent check a few seconds after the desk opens,
// the header's manual check, and the dialog that has the host download,
// verify and install the update, then start the new version. While the
// package downloads the prompt shows the speed and the time left, and
// "取消下载" (or closing it) stops the download. A copy installed by the
// system's package manager is not replaced by the app: the prompt says to
// update through the package manager instead.
import { h, reactive } from 'vue';
import UpdatePromptContent, { type DownloadProgress } from '../../components/UpdatePromptContent.vue';
import { dialog, toast } from '../../core/feedback';
import { hostProcess, hostUpdater, isInHost, listen, type HostUpdate } from '../../core/host';
import { createDownloadMeter } from '../../desk/download-meter';
import { checkFailureText, installFailureText, isCancelled } from './update-failure';

export const UPDATE_CHECK_DELAY_MS = 3000;
export const UPDATE_DOWNLOAD_EVENT = 'updater:download';
export const DEFAULT_UPDATE_NOTES = '是否立即下载并更新？完成后应用会自动重启。';
/** The speed and the time left are refreshed this often, also when nothing arrives. */
export const PACE_REFRESH_MS = 1000;
/** Bundle kinds that the system's package manager updates. */
const PACKAGE_MANAGED_BUNDLES: ReadonlySet<string> = new Set(['deb']);

function packageManagerNotice(version: string): string {
  return `新版本 ${version} 可用，请通过系统的软件包管理器更新`;
}

function isPackageManaged(update: HostUpdate): boolean {
  return update.bundleType !== undefined && PACKAGE_MANAGED_BUNDLES.has(update.bundleType);
}

/** A download event of the host, as `updater:download` carries it. */
type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

type DownloadMeter = ReturnType<typeof createDownloadMeter>;

function showPace(progress: DownloadProgress, meter: DownloadMeter): void {
  Object.assign(progress, meter.figures(progress.received, progress.total));
}

function follow(progress: DownloadProgress, meter: DownloadMeter, payload: unknown): void {
  const event = payload as DownloadEvent;
  if (event?.event === 'Started') {
    progress.received = 0;
    progress.total = event.data?.contentLength ?? null;
  } else if (event?.event === 'Progress') {
    progress.received += event.data?.chunkLength ?? 0;
    meter.record(progress.received);
  } else if (event?.event === 'Finished') {
    progress.finished = true;
  }
  showPace(progress, meter);
}

/** Outside the host there are no updates, and nothing is asked. */
async function findUpdate(): Promise<HostUpdate | null> {
  if (!isInHost()) return null;
  return (await hostUpdater.check()) ?? null;
}

export function createUpdatePrompt({ delay = UPDATE_CHECK_DELAY_MS }: { delay?: number } = {}) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  // One prompt, and so one download, at a time.
  let prompting = false;

  async function install(update: HostUpdate, progress: { value: DownloadProgress | null }): Promise<void> {
    const shown: DownloadProgress = reactive({
      received: 0,
      total: null,
      bytesPerSecond: null,
      secondsLeft: null,
      finished: false,
      cancelling: false,
    });
    progress.value = shown;
    const meter = createDownloadMeter();
    const pace = setInterval(() => showPace(shown, meter), PACE_REFRESH_MS);
    const stopListening = await listen(UPDATE_DOWNLOAD_EVENT, (payload) => follow(shown, meter, payload)).catch(
      (error: unknown) => {
        console.warn('[updater] 无法接收下载进度：', error);
        return null;
      },
    );
    try {
      await hostUpdater.downloadAndInstall(update.rid);
      // Reached only where the host returns after installing; it then starts the new version.
      await hostProcess.restart();
    } catch (error) {
      progress.value = null;
      if (isCancelled(error)) {
        toast.info('已取消下载');
        console.info('[updater] 已取消下载：', error);
      } else {
        toast.error(installFailureText(error));
        console.warn('[updater] 安装更新失败：', error);
      }
    } finally {
      clearInterval(pace);
      void stopListening?.().catch(() => {});
    }
  }

  /** "取消下载": the host stops the download, and downloadAndInstall then fails as cancelled. */
  function cancelDownload(update: HostUpdate, progress: DownloadProgress): void {
    progress.cancelling = true;
    hostUpdater.cancel(update.rid).then(
      (stopped) => {
        // Too late: the update was already being installed, which runs to its end.
        if (!stopped) console.info('[updater] 下载已完成，无法取消');
      },
      (error: unknown) => {
        progress.cancelling = false;
        console.warn('[updater] 取消下载失败：', error);
      },
    );
  }

  function showPrompt(update: HostUpdate): void {
    if (prompting) {
      void hostUpdater.close(update.rid).catch(() => {});
      return;
    }
    prompting = true;
    const onClosed = () => {
      prompting = false;
      // The host forgets an update the user declined; a consumed one is already gone.
      void hostUpdater.close(update.rid).catch(() => {});
    };
    if (isPackageManaged(update)) {
      const notice = packageManagerNotice(update.version);
      dialog.success({
        title: `发现新版本 ${update.version}`,
        content: () => h(UpdatePromptContent, { notes: update.body ?? '', notice, progress: null }),
        confirmText: '知道了',
        onClosed,
      });
      return;
    }
    const notes = update.body ? update.body : DEFAULT_UPDATE_NOTES;
    const progress = reactive<{ value: DownloadProgress | null }>({ value: null });
    dialog.success({
      title: `发现新版本 ${update.version}`,
      content: () => h(UpdatePromptContent, { notes, progress: progress.value }),
      confirmText: '立即更新',
      dismissText: '稍后再说',
      lockWhileBusy: true,
      cancelWhileBusy: {
        text: '取消下载',
        available: () => progress.value !== null && !progress.value.finished && !progress.value.cancelling,
        cancel: () => {
          if (progress.value) cancelDownload(update, progress.value);
        },
      },
      onConfirm: () => install(update, progress),
      onClosed,
    });
  }

  /** The automatic check: silent, and failures reach only the console. */
  function promptAppUpdate(): void {
    findUpdate().then(
      (update) => {
        if (update) showPrompt(update);
      },
      (error: unknown) => console.warn('[updater] 检查更新失败：', error),
    );
  }

  /** The header's "检查更新". */
  async function checkForUpdate(): Promise<void> {
    if (!isInHost()) {
      toast.info('当前环境不支持检查更新');
      return;
    }
    const loading = toast.loading('正在检查更新…', { duration: 0 });
    let update: HostUpdate | null;
    try {
      update = await findUpdate();
    } catch (error) {
      loading.destroy();
      toast.error(checkFailureText(error));
      console.warn('[updater] 检查更新失败：', error);
      return;
    }
    loading.destroy();
    if (update) showPrompt(update);
    else toast.success('当前已是最新版本');
  }

  /** Arms the automatic check; the desk page calls this when it is mounted. */
  function schedule(): void {
    cancel();
    timer = setTimeout(() => {
      timer = null;
      promptAppUpdate();
    }, delay);
  }

  /** Cancels the automatic check that has not run yet (the desk page is going away). */
  function cancel(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  return { promptAppUpdate, checkForUpdate, schedule, cancel };
}

export type UpdatePrompt = ReturnType<typeof createUpdatePrompt>;
