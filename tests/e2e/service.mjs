// The reference service as the tests reach it directly (not through the app).
import { readFileSync } from 'node:fs';
import { request } from 'node:https';

export const serviceUrl = process.env.SEVARO_SERVICE_URL;
export const needsService = !serviceUrl && 'the reference service is not running';

export const DEMO_PASSWORD = 'demo123456';
export const ONE_STORE_PHONE = '13800000002';
export const TWO_STORES_PHONE = '13800000001';

function call(method, path, body, prefix = '/api/v1') {
  const url = new URL(`${prefix}${path}`, serviceUrl);
  const ca = readFileSync(process.env.SEVARO_CA_CERT);
  const payload = body === undefined ? undefined : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const req = request(url, { method, ca, headers: { 'content-type': 'application/json' } }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (text += chunk));
      res.on('end', () => {
        const answer = JSON.parse(text);
        if (res.statusCode !== 200 || answer.code !== 0) {
          reject(new Error(`${method} ${path}: HTTP ${res.statusCode} ${text}`));
        } else {
          resolve(answer.data);
        }
      });
    });
    req.on('error', reject);
    req.end(payload);
  });
}

// The service's test controls (scripts/with-test-service starts it with them):
// a delay, status or body for the next requests to a path.
export const faults = {
  inject: (injection) => call('POST', '/__test/inject', injection, ''),
  clear: () => call('DELETE', '/__test/inject', undefined, ''),
};

// A real session token, as the sign-in page would receive it.
export async function signIn(phone = ONE_STORE_PHONE) {
  const { captchaId } = await call('GET', '/desktop/auth/captcha');
  const { token } = await call('POST', '/desktop/auth/login', {
    phone,
    password: DEMO_PASSWORD,
    captchaId,
    captchaCode: process.env.SEVARO_TEST_CAPTCHA,
  });
  return token;
}
