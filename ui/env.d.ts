/// <reference types="vite/client" />

/** "https://" + SEVARO_SERVICE_HOST + "/api/v1", fixed when the UI is built. */
declare const __SEVARO_API_BASE__: string;

declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}

/** The lunar years table, generated when the UI is built (scripts/lunar-years.ts). */
declare module 'virtual:lunar-years' {
  export const FIRST_LUNAR_YEAR: number;
  export const LUNAR_YEARS: string;
}
