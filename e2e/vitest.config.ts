import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Browser end-to-end tests: one Chromium, the built UI on 127.0.0.1:$SEVARO_UI_PORT (default 4173) and the
// reference service, so files and tests run one after another.
export default defineConfig({
  root: fileURLToPath(new URL('..', import.meta.url)),
  test: {
    include: ['e2e/**/*.e2e.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // A page on a loaded machine may take more than the default second to follow a click.
    expect: { poll: { timeout: 5_000 } },
    // One more try for a test that failed: a real fault fails both times.
    retry: 1,
  },
});
