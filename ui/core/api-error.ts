/** The one error every failed service call ends with; `message` is fit to show. */
export class ApiError extends Error {
  override name = 'ApiError' as const;
  readonly code: number | string;
  readonly status: number;
  readonly data: unknown;

  constructor(message: string, code: number | string = -1, status = 0, data: unknown = null) {
    super(message);
    this.code = code;
    this.status = status;
    this.data = data;
  }
}

export function isUnauthorizedError(error: unknown): boolean {
  return error instanceof ApiError && (error.status === 401 || Number(error.code) === 401);
}

export const STATUS_MESSAGES: Readonly<Record<number, string>> = {
  400: '请求参数有误',
  401: '登录状态已失效，请重新登录',
  403: '没有访问权限',
  404: '接口不存在',
  405: '请求方式不被允许',
  409: '数据冲突，请刷新后重试',
  422: '提交的数据校验未通过',
  429: '请求过于频繁，请稍后再试',
  500: '服务器内部错误',
  502: '网关错误',
  503: '服务暂不可用',
  504: '网关超时',
};

export const ENVELOPE_FAILURE_MESSAGE = '请求失败';
export const TIMEOUT_MESSAGE = '请求超时，请稍后重试';
export const NETWORK_MESSAGE = '网络异常，请检查网络后重试';
export const UNAUTHORIZED_MESSAGE = STATUS_MESSAGES[401]!;

export function statusFallbackMessage(status: number): string {
  return STATUS_MESSAGES[status] ?? `请求失败（${status}）`;
}
