// The reference service's test controls (started by scripts/with-test-service).
export const SERVICE_URL = process.env.SEVARO_SERVICE_URL ?? 'https://127.0.0.1:8443';
export const CAPTCHA = process.env.SEVARO_TEST_CAPTCHA ?? '2468';
export const DEMO_PASSWORD = 'demo123456';
export const ACCOUNTS = { twoStores: '13800000001', oneStore: '13800000002', noStore: '13800000003' } as const;

export interface Injection {
  path: string;
  method?: string;
  delayMs?: number;
  status?: number;
  body?: unknown;
  code?: number;
  message?: string;
  times?: number;
}

async function control(method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(`${SERVICE_URL}${path}`, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${path}: HTTP ${response.status} ${await response.text()}`);
  const text = await response.text();
  return text ? JSON.parse(text) : null;
}

export const service = {
  reset: () => control('POST', '/__test/reset'),
  inject: (injection: Injection) => control('POST', '/__test/inject', injection),
  clearInjections: () => control('DELETE', '/__test/inject'),
  /** Calls the service API as a client would (envelope answer). */
  api: (method: string, path: string, token?: string, body?: unknown) =>
    fetch(`${SERVICE_URL}/api/v1${path}`, {
      method,
      headers: {
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    }),
};
