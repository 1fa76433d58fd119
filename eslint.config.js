// ESLint over the UI, its browser tests, the scripts and the build
// configuration: the recommended rule sets of ESLint, typescript-eslint and
// eslint-plugin-vue. The host's page scripts and tests (src/, tests/) and the
// service are outside it.
import js from '@eslint/js';
import pluginVue from 'eslint-plugin-vue';
import globals from 'globals';
import tseslint from 'typescript-eslint';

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
    files: ['e2e/**', 'scripts/**', 'assets/*.mjs', '*.config.{js,ts}'],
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
    // Pages and the root carry the product's one-word names (Login, Home, App).
    files: ['ui/App.vue', 'ui/pages/*.vue'],
    rules: { 'vue/multi-word-component-names': 'off' },
  },
);
