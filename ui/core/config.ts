/** Base URL of the reservation service, baked in at build time. */
export const API_BASE_URL: string = __SEVARO_API_BASE__;

/** Per-request time-out of every service call. */
export const REQUEST_TIMEOUT_MS = 15_000;
