// ESLint over the UI, its browser tests, the scripts and the build
// configuration: the recommended rule sets of ESLint, typescript-eslint and
// eslint-plugin-vue, and the UI's layers (below). The host's page scripts and
// tests (src/, tests/) and the service are outside it.
import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import pluginVue from 'eslint-plugin-vue';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import vueParser from 'vue-eslint-parser';

// The UI's layers, each importing only those below it:
// core/ <- desk/ <- components/ <- pages/ <- the root (main.ts, App.vue).
const LAYERS = ['ui/core', 'ui/desk', 'ui/components', 'ui/pages'];
// The import rules parse a .vue file that a .ts file imports with that file's
// parser options, which do not name the parser of its <script lang="ts">.
const vueWithTypeScript = {
  parseForESLint: (code, options) => vueParser.parseForESLint(code, { ...options, parser: tseslint.parser }),
};
const layerZones = LAYERS.slice(0, -1).map((target, index) => ({
  target: `./${target}`,
  from: [...LAYERS.slice(index + 1).map((layer) => `./${layer}`), './ui/main.ts', './ui/App.vue'],
  message: `${target}/ sits below the folders it would import here; pass what it needs in from above instead.`,
}));

export default tseslint.config(
  { ignores: ['ui/dist/', 'build/', '.local/', 'node_modules/', 'e2e/output/', 'src/', 'tests/', 'service/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  pluginVue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    files: ['ui/**/*.{ts,vue}'],
    languageOptions: { globals: { ...globals.browser, __SEVARO_API_BASE__: 'readonly' } },
  },
  {
    files: ['e2e/**', 'scripts/**', 'packaging/**/*.mjs', 'assets/*.mjs', '*.config.{js,ts}'],
    languageOptions: { globals: globals.node },
  },
  {
    rules: {
      // Unused arguments named with a leading underscore are placeholders (table rows, callbacks).
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      // Template line breaks follow the code's own layout, as the scripts' do.
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
    },
  },
  {
    // No import cycle (type-only imports included, .vue files too) and no
    // import against the layers.
    files: ['ui/**/*.{ts,vue}'],
    plugins: { 'import-x': importX },
    settings: {
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.js', '.vue'] })],
      'import-x/parsers-next': [
        { parser: tseslint.parser, extensions: ['.ts'] },
        { parser: vueWithTypeScript, extensions: ['.vue'] },
      ],
      'import-x/extensions': ['.ts', '.js', '.vue'],
    },
    rules: {
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
      'import-x/no-restricted-paths': ['error', { zones: layerZones }],
    },
  },
  {
    // Pages and the root carry the product's one-word names (Login, Home, App).
    files: ['ui/App.vue', 'ui/pages/*.vue'],
    rules: { 'vue/multi-word-component-names': 'off' },
  },
);
