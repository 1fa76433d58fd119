// A stand-in for the network under the real HTTP client: answers requests from
// a script and records what went out.
import { AxiosError, CanceledError, type AxiosAdapter, type InternalAxiosRequestConfig } from 'axios';
import { httpClient } from '../core/http';

export type FakeReply =
  | { status: number; body?: unknown }
  | { fault: 'timeout' | 'webview-abort' | 'network' | 'cancelled' };

export interface FakeNetwork {
  requests: InternalAxiosRequestConfig[];
  /** Replies are used in order; the last one repeats. */
  reply(...replies: FakeReply[]): void;
  restore(): void;
}

export function installFakeNetwork(): FakeNetwork {
  const original = httpClient.defaults.adapter;
  const requests: InternalAxiosRequestConfig[] = [];
  let replies: FakeReply[] = [{ status: 200, body: { code: 0, data: null } }];

  const adapter: AxiosAdapter = async (config) => {
    requests.push(config);
    const reply = replies.length > 1 ? replies.shift()! : replies[0]!;
    if ('fault' in reply) {
      switch (reply.fault) {
        case 'timeout':
          throw new AxiosError(`timeout of ${config.timeout}ms exceeded`, AxiosError.ECONNABORTED, config, {});
        case 'webview-abort':
          throw new AxiosError('Request aborted', AxiosError.ECONNABORTED, config, {});
        case 'network':
          throw new AxiosError('Network Error', AxiosError.ERR_NETWORK, config, {});
        case 'cancelled':
          throw new CanceledError(undefined, config, {});
      }
    }
    const data = typeof reply.body === 'string' || reply.body === undefined ? (reply.body ?? '') : JSON.stringify(reply.body);
    const response = { data, status: reply.status, statusText: '', headers: {}, config, request: {} };
    if (config.validateStatus?.(reply.status) ?? true) return response;
    throw new AxiosError(`Request failed with status code ${reply.status}`, AxiosError.ERR_BAD_RESPONSE, config, {}, response);
  };
  httpClient.defaults.adapter = adapter;

  return {
    requests,
    reply: (...next) => {
      replies = next;
    },
    restore: () => {
      httpClient.defaults.adapter = original;
    },
  };
}
