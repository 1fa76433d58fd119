/// <reference types="vite/client" />

/** "https://" + SEVARO_SERVICE_HOST + "/api/v1", fixed when the UI is built. */
declare const __SEVARO_API_BASE__: string;

declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}
