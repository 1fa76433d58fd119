// What the desk says when an update check or an update fails. The host rejects
// with "<kind>: <reason>" (for example "signature: the update 0.2.0 was not
// installed: ..." or "http-404: ..."); the kind chooses the words here, and
// the reason goes to the console and the host's log. Anything else (a bridge
// failure, a failed restart) gets the general text.

export const CHECK_FAILED = '检查更新失败，请确认网络后重试';
export const INSTALL_FAILED = '更新失败，请稍后重试';

const CONTACT_ADMIN = '请联系管理员';
const RETRY_LATER = '请稍后重试';

/** The kind the host put before its reason, e.g. "network" or "http-404"; null when there is none. */
export function failureKind(error: unknown): string | null {
  if (typeof error !== 'string') return null;
  return /^([a-z]+(?:-[a-z0-9]+)*): /.exec(error)?.[1] ?? null;
}

/** The host gave up the download because the user cancelled it. */
export function isCancelled(error: unknown): boolean {
  return failureKind(error) === 'cancelled';
}

/** "服务器返回 404，…": a server error may pass, anything else needs someone to look. */
function statusText(kind: string): string | null {
  const status = /^http-(\d{3})$/.exec(kind)?.[1];
  if (!status) return null;
  return `服务器返回 ${status}，${status.startsWith('5') ? RETRY_LATER : CONTACT_ADMIN}`;
}

const CHECK_TEXTS: Record<string, string> = {
  network: CHECK_FAILED,
  stalled: `检查更新失败：服务器长时间没有响应，${RETRY_LATER}`,
  'http-404': '检查更新失败：服务器上还没有发布任何版本',
  'no-update-key': '检查更新失败：此版本没有配置更新密钥，不能在线更新',
  configuration: `检查更新失败：更新设置有误，${CONTACT_ADMIN}`,
  manifest: `检查更新失败：服务器上的版本信息无效，${CONTACT_ADMIN}`,
  'no-release': `检查更新失败：服务器上的版本信息无效，${CONTACT_ADMIN}`,
  'missing-target': '检查更新失败：新版本没有适用于本机系统的安装包',
};

const INSTALL_TEXTS: Record<string, string> = {
  network: `更新失败：下载中断，${RETRY_LATER}`,
  stalled: `更新失败：下载长时间没有进展，已停止，${RETRY_LATER}`,
  signature: `更新失败：签名校验失败，安装包不可信，${CONTACT_ADMIN}`,
  'not-writable': `更新失败：没有写入此文件夹的权限，${CONTACT_ADMIN}`,
  'too-large': `更新失败：安装包过大，${CONTACT_ADMIN}`,
  package: `更新失败：安装包无法识别，${CONTACT_ADMIN}`,
  archive: `更新失败：安装包已损坏，${CONTACT_ADMIN}`,
  install: `更新失败：新版本未能写入，${RETRY_LATER}`,
  'no-update-key': '更新失败：此版本没有配置更新密钥，不能在线更新',
  configuration: `更新失败：更新设置有误，${CONTACT_ADMIN}`,
  'unknown-update': '更新失败：此更新已失效，请重新检查更新',
  busy: '更新失败：已有更新正在安装',
  'not-started': '新版本已安装，但未能自动启动，请手动重新打开应用',
};

/** The error toast of a failed manual check. */
export function checkFailureText(error: unknown): string {
  const kind = failureKind(error);
  if (!kind) return CHECK_FAILED;
  const status = kind === 'http-404' ? null : statusText(kind);
  return CHECK_TEXTS[kind] ?? (status ? `检查更新失败：${status}` : CHECK_FAILED);
}

/** The error toast of a failed download or installation (not for a cancelled one). */
export function installFailureText(error: unknown): string {
  const kind = failureKind(error);
  if (!kind) return INSTALL_FAILED;
  const status = statusText(kind);
  return INSTALL_TEXTS[kind] ?? (status ? `更新失败：${status}` : INSTALL_FAILED);
}
