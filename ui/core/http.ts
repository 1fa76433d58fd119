// The one HTTP client of the reservation service: base URL, bearer token,
// envelope unwrapping and the mapping of every failure to an ApiError.
import axios, { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import {
  ApiError,
  ENVELOPE_FAILURE_MESSAGE,
  NETWORK_MESSAGE,
  TIMEOUT_MESSAGE,
  statusFallbackMessage,
} from './api-error';
import { API_BASE_URL, REQUEST_TIMEOUT_MS } from './config';
import { reportAnswer, reportNoAnswer } from './connection';
import { toast } from './feedback';
import { useUserStore } from './user-store';

export interface RequestOptions {
  /** Send no bearer header. */
  skipAuth?: boolean;
  /** Show no error toast; the caller reports the failure itself. */
  silent?: boolean;
  /** An HTTP 401 fails the call without signing the user out. */
  skipAuthRedirect?: boolean;
  headers?: Record<string, string>;
  params?: Record<string, unknown>;
  signal?: AbortSignal;
  /** A binary body returns the whole HTTP response unexamined. */
  responseType?: 'blob' | 'arraybuffer';
}

declare module 'axios' {
  interface AxiosRequestConfig {
    skipAuth?: boolean;
  }
}

export const httpClient = axios.create({
  baseURL: API_BASE_URL,
  timeout: REQUEST_TIMEOUT_MS,
  headers: { 'Content-Type': 'application/json' },
});

// Runs as the request goes out, so a session cleared after the call started
// is no longer sent.
httpClient.interceptors.request.use((config: InternalAxiosRequestConfig) => {
  const token = useUserStore().token;
  if (token && !config.skipAuth) config.headers.set('Authorization', `Bearer ${token}`);
  return config;
});

// What an unauthorized failure does besides failing its call: the
// expired-session sign-out, handed in at start-up (it needs the router).
let handleUnauthorized: (message: string) => void = () => {};

export function setUnauthorizedHandler(handler: (message: string) => void): void {
  handleUnauthorized = handler;
}

type Method = 'GET' | 'POST' | 'PUT';

interface Failure {
  message: string;
  code: number | string;
  status: number;
  data: unknown;
  unauthorized: boolean;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

function firstText(...candidates: unknown[]): string | undefined {
  for (const c of candidates) if (typeof c === 'string' && c !== '') return c;
  return undefined;
}

function fail(failure: Failure, options: RequestOptions): ApiError {
  if (failure.unauthorized) handleUnauthorized(failure.message);
  else if (!options.silent) toast.error(failure.message);
  return new ApiError(failure.message, failure.code, failure.status, failure.data);
}

function unwrap(response: AxiosResponse, options: RequestOptions): unknown {
  if (options.responseType) return response;
  const body: unknown = response.data;
  if (!isObject(body) || Array.isArray(body) || !('code' in body)) return body;
  const code = Number(body.code);
  if (code === 0 || code === 200) return 'data' in body ? body.data : body;
  const unauthorized = code === 401;
  throw fail(
    {
      message: firstText(body.message, body.msg) ?? ENVELOPE_FAILURE_MESSAGE,
      code: Number.isNaN(code) ? (body.code as number | string) : code,
      status: unauthorized ? 401 : response.status,
      data: body.data ?? null,
      unauthorized,
    },
    options,
  );
}

function describeFailure(error: unknown, options: RequestOptions): Failure {
  const response = error instanceof AxiosError ? error.response : undefined;
  const timedOut =
    error instanceof AxiosError && (error.code === AxiosError.ETIMEDOUT || error.code === AxiosError.ECONNABORTED);
  if (!response) {
    return { message: timedOut ? TIMEOUT_MESSAGE : NETWORK_MESSAGE, code: 0, status: 0, data: null, unauthorized: false };
  }
  const status = response.status;
  const errBody: unknown = response.data;
  const bodyObject = isObject(errBody) ? errBody : undefined;
  let message: string;
  if (timedOut) message = TIMEOUT_MESSAGE;
  else if (typeof errBody === 'string' && errBody !== '') message = errBody;
  else message = firstText(bodyObject?.message, bodyObject?.msg) ?? statusFallbackMessage(status);
  const code = bodyObject && 'code' in bodyObject ? (bodyObject.code as number | string) : status;
  return {
    message,
    code,
    status,
    data: bodyObject?.data ?? null,
    unauthorized: status === 401 && !options.skipAuthRedirect,
  };
}

/** A failed request tells the connection state whether the service answered; a cancelled one says nothing. */
function reportEnd(error: unknown): void {
  if (axios.isCancel(error)) return;
  if (error instanceof AxiosError && error.response) reportAnswer(false);
  else reportNoAnswer();
}

async function request<T>(method: Method, path: string, body: unknown, options: RequestOptions = {}): Promise<T> {
  let response: AxiosResponse;
  try {
    response = await httpClient.request({
      method,
      url: path,
      data: body,
      params: options.params,
      headers: options.headers,
      signal: options.signal,
      responseType: options.responseType,
      skipAuth: options.skipAuth,
    });
  } catch (error) {
    reportEnd(error);
    throw fail(describeFailure(error, options), options);
  }
  reportAnswer(true);
  return unwrap(response, options) as T;
}

export const http = {
  get: <T>(path: string, options?: RequestOptions) => request<T>('GET', path, undefined, options),
  post: <T>(path: string, body?: unknown, options?: RequestOptions) => request<T>('POST', path, body, options),
  put: <T>(path: string, body?: unknown, options?: RequestOptions) => request<T>('PUT', path, body, options),
};
