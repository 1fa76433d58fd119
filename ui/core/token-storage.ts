// Where the session token survives a restart: the host's credential store, or
// browser storage when the UI runs in a plain browser. Failures are logged and
// otherwise behave like an empty store; the token itself is never logged.
import { toast } from './feedback';
import { hostToken, isInHost } from './host';
import { DEV_TOKEN_KEY, SESSION_RECORD_KEY } from './storage-keys';

export const NOT_REMEMBERED_WARNING = '这台电脑无法记住登录状态，下次打开软件时需要重新登录。';
const NOT_REMEMBERED_DURATION_MS = 6000;

let notRememberedShown = false;

// Where no credential store works the session still runs, but the person at
// the desk should know why they will be asked to sign in again: told once a run.
function tellNotRemembered(): void {
  if (notRememberedShown) return;
  notRememberedShown = true;
  toast.warning(NOT_REMEMBERED_WARNING, { duration: NOT_REMEMBERED_DURATION_MS });
}

export async function loadStoredToken(): Promise<string> {
  try {
    if (!isInHost()) return localStorage.getItem(DEV_TOKEN_KEY) ?? '';
    const token = await hostToken.load();
    return typeof token === 'string' ? token : '';
  } catch (error) {
    console.warn('[token] 读取系统凭据失败：', error);
    return '';
  }
}

export async function saveStoredToken(token: string): Promise<void> {
  if (!token) return;
  try {
    if (!isInHost()) {
      localStorage.setItem(DEV_TOKEN_KEY, token);
      return;
    }
    await hostToken.save(token);
  } catch (error) {
    console.warn('[token] 写入系统凭据失败：', error);
    if (isInHost()) tellNotRemembered();
  }
}

export async function clearStoredToken(): Promise<void> {
  try {
    if (!isInHost()) {
      localStorage.removeItem(DEV_TOKEN_KEY);
      return;
    }
    await hostToken.clear();
  } catch (error) {
    console.warn('[token] 清除系统凭据失败：', error);
  }
}

/** Moves a token that older versions kept in the session record out of it. */
export function takeLegacyToken(): string {
  try {
    const raw = localStorage.getItem(SESSION_RECORD_KEY);
    if (raw === null) return '';
    const record: unknown = JSON.parse(raw);
    if (!isPlainObject(record) || typeof record.token !== 'string') return '';
    const { token, ...rest } = record;
    localStorage.setItem(SESSION_RECORD_KEY, JSON.stringify(rest));
    return token;
  } catch {
    return '';
  }
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
