// The desktop host's bridge as the page sees it. The host defines
// window.__SEVARO_HOST__ at document start; in a plain browser it is absent and
// every call here rejects, so callers decide how quietly to fail.

export interface HostBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
  emit(event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __SEVARO_HOST__?: HostBridge;
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__SEVARO_HOST__;
}

export function isInHost(): boolean {
  return bridge() !== undefined;
}

export class HostUnavailableError extends Error {
  override name = 'HostUnavailableError';
  constructor(operation: string) {
    super(`host bridge unavailable: ${operation}`);
  }
}

export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  const host = bridge();
  if (!host) return Promise.reject(new HostUnavailableError(name));
  return host.invoke(name, args) as Promise<T>;
}

export function listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>> {
  const host = bridge();
  if (!host) return Promise.reject(new HostUnavailableError(`listen ${event}`));
  return host.listen(event, handler);
}

export function emit(event: string, payload?: unknown): Promise<void> {
  const host = bridge();
  if (!host) return Promise.reject(new HostUnavailableError(`emit ${event}`));
  return host.emit(event, payload);
}

/** Size and limits in logical pixels for the host command apply_window_layout. */
export interface WindowLayout {
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
  maxWidth: number | null;
  maxHeight: number | null;
}

export const hostWindow = {
  show: () => invoke<null>('window.show'),
  hide: () => invoke<null>('window.hide'),
  close: () => invoke<null>('window.close'),
  minimize: () => invoke<null>('window.minimize'),
  toggleMaximize: () => invoke<null>('window.toggleMaximize'),
  isMaximized: () => invoke<boolean>('window.isMaximized'),
  applyLayout: (layout: WindowLayout) => invoke<null>('apply_window_layout', { ...layout }),
};

export const hostApp = {
  version: () => invoke<string>('app.version'),
};

export const hostToken = {
  load: () => invoke<string | null>('load_token'),
  save: (token: string) => invoke<null>('save_token', { token }),
  clear: () => invoke<null>('clear_token'),
};

/** An update offered by the host's update check. */
export interface HostUpdate {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
  /** How the running copy was installed: "bin" replaces itself, "deb" is the package manager's. */
  bundleType?: string;
}

export const hostUpdater = {
  check: () => invoke<HostUpdate | null>('updater.check'),
  /** Progress arrives as the host event `updater:download`; on success the process ends. */
  downloadAndInstall: (rid: number) => invoke<null>('updater.downloadAndInstall', { rid }),
  /** Stops the running download of the update; false when none runs (or it is already installing). */
  cancel: (rid: number) => invoke<boolean>('updater.cancel', { rid }),
  /** Lets the host forget an update that will not be installed. */
  close: (rid: number) => invoke<null>('updater.close', { rid }),
};

export const hostProcess = {
  restart: () => invoke<null>('process.restart'),
  exit: (code = 0) => invoke<null>('process.exit', { code }),
};

/** A desktop notification; `key` comes back with the host event `notice:activated` when it is clicked. */
export interface HostNotice {
  key: string;
  title: string;
  body: string;
}

/** The answer of file.saveText: where the user saved the file, or that they cancelled. */
export type HostSaveResult = { saved: true; path: string } | { saved: false };

export const NOTICE_ACTIVATED_EVENT = 'notice:activated';

export const hostDesktop = {
  /** False where the desktop has no notification service. */
  showNotice: (notice: HostNotice) => invoke<boolean>('notice.show', { ...notice }),
  /** Calls `handler` with the key of each clicked notice (the host has shown the window). */
  onNoticeActivated: (handler: (key: string) => void) =>
    listen(NOTICE_ACTIVATED_EVENT, (payload) => {
      const key = (payload as { key?: unknown } | null)?.key;
      if (typeof key === 'string') handler(key);
    }),
  /** The user picks the path in the host's save dialog; the host writes the file. */
  saveText: (text: string, suggestedName: string) => invoke<HostSaveResult>('file.saveText', { text, suggestedName }),
  /** True when the page went to a printer, false when the dialog was cancelled. */
  print: () => invoke<boolean>('webview.print'),
};
