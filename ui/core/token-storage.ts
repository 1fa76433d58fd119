// Where the session token survives a restart: the host's credential store, or
// browser storage when the UI runs in a plain browser. Failures are logged and
// otherwise behave like an empty store; the token itself is never logged.
import { hostToken, isInHost } from './host';
import { DEV_TOKEN_KEY, SESSION_RECORD_KEY } from './storage-keys';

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
