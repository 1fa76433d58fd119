// The reservation service as the desk's tests need it: every request the real
// client sends is recorded, answered by a route or held until the test
// answers it, and cancelled when its abort signal fires.
import { AxiosError, CanceledError, type AxiosAdapter, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { httpClient } from '../core/http';

export interface DeskCall {
  /** "GET /desktop/dining-tables/list" */
  route: string;
  params: Record<string, unknown>;
  body: unknown;
  aborted: boolean;
  settled: boolean;
  /** Answers with the envelope { code: 0, data }. */
  respond(data: unknown): void;
  /** Answers with an HTTP failure. */
  fail(status?: number): void;
}

/** A route's answer: data for the envelope, or HOLD to leave the call to the test. */
export const HOLD = Symbol('hold');
export type DeskRoute = (call: DeskCall) => unknown;

export interface FakeDeskService {
  calls: DeskCall[];
  routes: Record<string, DeskRoute>;
  /** Calls of one route ("GET /desktop/..."), in order. */
  callsTo(route: string): DeskCall[];
  restore(): void;
}

function response(config: InternalAxiosRequestConfig, status: number, body: unknown): AxiosResponse {
  const data = typeof body === 'string' ? body : JSON.stringify(body);
  return { data, status, statusText: '', headers: {}, config, request: {} };
}

export function installFakeDeskService(routes: Record<string, DeskRoute> = {}): FakeDeskService {
  const original = httpClient.defaults.adapter;
  const calls: DeskCall[] = [];
  const fake: FakeDeskService = {
    calls,
    routes,
    callsTo: (route) => calls.filter((c) => c.route === route),
    restore: () => {
      httpClient.defaults.adapter = original;
    },
  };

  const adapter: AxiosAdapter = (config) =>
    new Promise((resolve, reject) => {
      const settle = (outcome: () => void) => {
        if (call.settled) return;
        call.settled = true;
        outcome();
      };
      const call: DeskCall = {
        route: `${(config.method ?? 'get').toUpperCase()} ${config.url ?? ''}`,
        params: { ...(config.params as Record<string, unknown> | undefined) },
        body: typeof config.data === 'string' ? JSON.parse(config.data) : config.data,
        aborted: false,
        settled: false,
        respond: (data) => settle(() => resolve(response(config, 200, { code: 0, message: 'success', data }))),
        fail: (status = 500) =>
          settle(() => {
            const failed = response(config, status, '');
            reject(new AxiosError(`status ${status}`, AxiosError.ERR_BAD_RESPONSE, config, {}, failed));
          }),
      };
      calls.push(call);
      const signal = config.signal as AbortSignal | undefined;
      const cancel = () => {
        call.aborted = true;
        settle(() => reject(new CanceledError(undefined, config, {})));
      };
      if (signal?.aborted) cancel();
      signal?.addEventListener?.('abort', cancel);
      const route = fake.routes[call.route];
      if (!route || call.settled) return;
      const answer = route(call);
      if (answer !== HOLD) call.respond(answer);
    });
  httpClient.defaults.adapter = adapter;
  return fake;
}
