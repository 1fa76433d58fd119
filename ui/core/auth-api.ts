// The account side of the reservation service.
import { getClientInfo } from './client-info';
import { http } from './http';
import type { Captcha, Id, LoginForm, LoginResult, ProfileResult } from './types';

interface CaptchaData {
  captchaId?: unknown;
  captchaBase64?: unknown;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');
// The id goes back to the service exactly as it came, number or text.
const id = (value: unknown): Id => (typeof value === 'number' && Number.isFinite(value) ? value : text(value));

export async function getCaptcha(): Promise<Captcha> {
  const data = await http.get<CaptchaData | null>('/desktop/auth/captcha', { skipAuth: true, silent: true });
  return { captchaId: id(data?.captchaId), imageUrl: text(data?.captchaBase64) };
}

export async function login(form: LoginForm): Promise<LoginResult> {
  const clientInfo = await getClientInfo();
  const body = {
    phone: form.phone,
    password: form.password,
    captchaId: form.captchaId,
    captchaCode: form.captchaCode,
    ...clientInfo,
  };
  return http.post<LoginResult>('/desktop/auth/login', body, { skipAuth: true, skipAuthRedirect: true, silent: true });
}

export function getCurrentUser(): Promise<ProfileResult | null> {
  return http.get<ProfileResult | null>('/desktop/auth/me');
}

/** Called after the session was cleared, so it carries its own token. */
export function logout(token: string): Promise<unknown> {
  return http.post('/desktop/auth/logout', undefined, {
    silent: true,
    skipAuthRedirect: true,
    headers: token ? { Authorization: `Bearer ${token}` } : undefined,
  });
}

export function updateRealName(realName: string): Promise<unknown> {
  return http.put('/desktop/auth/me/real-name', { realName });
}
