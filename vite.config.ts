import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import vue from '@vitejs/plugin-vue';
import { defineConfig, type Plugin } from 'vite';
import { lunarYearsModule } from './scripts/lunar-years.ts';

const repoRoot = fileURLToPath(new URL('.', import.meta.url));
const serviceHost = process.env.SEVARO_SERVICE_HOST || '127.0.0.1:8443';

// The version has one home, the project version in CMakeLists.txt: the host reports
// it to the page (the client description of sign-in), and package.json must say the
// same, so a build stops when they differ.
function checkVersion(): void {
  const cmake = readFileSync(new URL('./CMakeLists.txt', import.meta.url), 'utf8');
  const project = /project\(\s*\w+\s+VERSION\s+([0-9.]+)/.exec(cmake)?.[1];
  const { version } = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')) as {
    version?: string;
  };
  if (!project) throw new Error('CMakeLists.txt names no project version');
  if (version !== project) {
    throw new Error(
      `package.json has the version "${version}", but the project version in CMakeLists.txt is ` +
        `${project}. Write the same version in both (npm version ${project} --no-git-tag-version).`,
    );
  }
}
checkVersion();

// lodash-es finds the global object with Function('return this') as a last
// resort; the page's policy forbids code from strings, so give it globalThis.
const lodashRootId = '\0lodash-global-root';
function lodashGlobalRoot(): Plugin {
  return {
    name: 'sevaro:lodash-global-root',
    enforce: 'pre',
    resolveId(source, importer) {
      return source === './_root.js' && importer?.includes('/lodash-es/') ? lodashRootId : null;
    },
    load(id) {
      return id === lodashRootId ? 'export default globalThis;' : null;
    },
  };
}

// The lunar years table of the desk's lunar labels, made from a development
// dependency whenever the UI is built or tested, so neither the table nor the
// library that makes it is kept in the repository or shipped.
const lunarYearsId = 'virtual:lunar-years';
function lunarYears(): Plugin {
  let source: string | undefined;
  return {
    name: 'sevaro:lunar-years',
    resolveId: (id) => (id === lunarYearsId ? `\0${lunarYearsId}` : null),
    load(id) {
      if (id !== `\0${lunarYearsId}`) return null;
      source ??= lunarYearsModule();
      return source;
    },
  };
}

// The entry page sits in assets/ and names its script outside that folder; the
// development server serves such files only under its /@fs/ prefix.
function devServerEntry(): Plugin {
  return {
    name: 'sevaro:dev-server-entry',
    apply: 'serve',
    transformIndexHtml: (html) => html.replace('"../ui/main.ts"', `"/@fs${repoRoot}ui/main.ts"`),
  };
}

export default defineConfig({
  // The entry page lives in assets/, the code in ui/; the build lands in ui/dist.
  root: fileURLToPath(new URL('./assets', import.meta.url)),
  base: '/',
  publicDir: false,
  plugins: [vue(), lodashGlobalRoot(), lunarYears(), devServerEntry()],
  define: {
    __SEVARO_API_BASE__: JSON.stringify(`https://${serviceHost}/api/v1`),
  },
  build: {
    outDir: fileURLToPath(new URL('./ui/dist', import.meta.url)),
    emptyOutDir: true,
    reportCompressedSize: false,
  },
  // The host's development mode loads the page from this port.
  server: { host: '127.0.0.1', port: 1420, strictPort: true, fs: { allow: [repoRoot] } },
  preview: { host: '127.0.0.1', port: Number(process.env.SEVARO_UI_PORT ?? 4173), strictPort: true },
});
