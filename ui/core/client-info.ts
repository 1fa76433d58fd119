// How the client describes itself to the service at sign-in.
import { hostApp } from './host';
import type { ClientInfo } from './types';

export function detectSystemVersion(userAgent: string): string {
  const windows = /Windows NT ([\d.]+)/i.exec(userAgent);
  if (windows) return `Windows ${windows[1]}`;
  const mac = /Mac OS X ([\d_]+)/i.exec(userAgent);
  if (mac) return `macOS ${mac[1]!.replaceAll('_', '.')}`;
  if (/linux/i.test(userAgent)) return 'Linux';
  return '';
}

export async function getAppVersion(): Promise<string> {
  try {
    const version = await hostApp.version();
    return typeof version === 'string' ? version : '';
  } catch {
    return '';
  }
}

let clientInfo: Promise<ClientInfo> | null = null;

async function buildClientInfo(): Promise<ClientInfo> {
  const info: ClientInfo = {};
  const systemVersion = detectSystemVersion(navigator.userAgent);
  if (systemVersion) info.systemVersion = systemVersion;
  const softwareVersion = await getAppVersion();
  if (softwareVersion) info.softwareVersion = softwareVersion;
  return info;
}

/** Worked out once per run, even when both values come out empty. */
export function getClientInfo(): Promise<ClientInfo> {
  clientInfo ??= buildClientInfo();
  return clientInfo;
}
