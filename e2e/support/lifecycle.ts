// The lifecycle every browser test file shares: one Chromium per file, and per
// test a reset service and a fresh browser profile with its page, closed after
// the test.
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { launchBrowser, openPage } from './browser';
import { service } from './service';

/** Where the tests leave their screenshots. */
export const OUTPUT = fileURLToPath(new URL('../output/', import.meta.url));

/**
 * Registers the hooks. `startTest` runs before each test with that test's page
 * and profile, after the service was reset: the file keeps what it needs of them.
 */
export function useBrowserPerTest(startTest: (page: Page, context: BrowserContext) => void | Promise<void>): void {
  let browser: Browser | undefined;
  let context: BrowserContext | undefined;

  beforeAll(async () => {
    mkdirSync(OUTPUT, { recursive: true });
    browser = await launchBrowser();
  });
  afterAll(() => browser?.close());

  beforeEach(async () => {
    await service.reset();
    const opened = await openPage(browser!);
    context = opened.context;
    await startTest(opened.page, opened.context);
  });
  afterEach(() => context?.close());
}
