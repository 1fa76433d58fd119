// Debian's Chromium driven by playwright-core. The browser trusts exactly the
// reference service's key, not every certificate.
import { createHash, X509Certificate } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

export const UI_ORIGIN = process.env.SEVARO_UI_ORIGIN ?? `http://127.0.0.1:${process.env.SEVARO_UI_PORT ?? 4173}`;
const SERVER_CERT = fileURLToPath(new URL('../../.local/ca/server.pem', import.meta.url));

export function serverKeyPin(certPath = SERVER_CERT): string {
  const spki = new X509Certificate(readFileSync(certPath)).publicKey.export({ type: 'spki', format: 'der' });
  return createHash('sha256').update(spki).digest('base64');
}

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--ignore-certificate-errors-spki-list=${serverKeyPin()}`,
    ],
  });
}

/** A fresh profile (no storage) with the sign-in window's size. */
export async function openPage(browser: Browser): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ viewport: { width: 900, height: 580 }, locale: 'zh-CN' });
  const page = await context.newPage();
  return { context, page };
}
