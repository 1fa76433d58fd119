// Whether the reservation service can be reached: the HTTP client reports
// every request's end here. A request that got no answer (refused, no route,
// TLS failure, time-out) marks the connection down; any answer marks it up
// again, and a successful one is the last time the desk was in sync.
import { readonly, ref } from 'vue';

const down = ref(false);
const lastSuccessAt = ref<number | null>(null);

export const connection = {
  /** The last request ended without an answer. */
  down: readonly(down),
  /** When a request last succeeded, in milliseconds; null before the first. */
  lastSuccessAt: readonly(lastSuccessAt),
};

/** The service answered; `success` when with a 2xx status. */
export function reportAnswer(success: boolean): void {
  down.value = false;
  if (success) lastSuccessAt.value = Date.now();
}

export function reportNoAnswer(): void {
  down.value = true;
}
