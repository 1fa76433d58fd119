// State and actions of the sign-in page: captcha, checks, sign-in and the
// switch to the desk.
import { reactive, ref } from 'vue';
import { getCaptcha, login } from '../../core/auth-api';
import { toast } from '../../core/feedback';
import type { WindowLayouts } from '../../core/layout-switch';
import { NO_RESTAURANT_WARNING } from '../../core/navigation';
import { HOME_PATH } from '../../core/route-paths';
import { REMEMBERED_PHONE_KEY } from '../../core/storage-keys';
import type { Id } from '../../core/types';
import { useUserStore } from '../../core/user-store';

export const MIN_PASSWORD_LENGTH = 6;

export interface LoginFields {
  phone: string;
  password: string;
  captcha: string;
}

/** The first failing check's warning, or null when the form may be sent. */
export function validateLoginForm(fields: LoginFields, captchaId: Id): string | null {
  if (!fields.phone.trim()) return '请输入手机号';
  if (!fields.password.trim()) return '请输入密码';
  if (fields.password.length < MIN_PASSWORD_LENGTH) return '密码长度至少为 6 个字符';
  if (!fields.captcha.trim()) return '请输入验证码';
  if (captchaId === '') return '验证码未加载，请点击图片刷新';
  return null;
}

/** Only an in-app absolute path is followed after sign-in; anything else opens the desk. */
export function redirectTarget(redirect: unknown): string {
  return typeof redirect === 'string' && redirect.startsWith('/') && !redirect.startsWith('//') ? redirect : HOME_PATH;
}

function readRememberedPhone(): string {
  try {
    return localStorage.getItem(REMEMBERED_PHONE_KEY) ?? '';
  } catch {
    return '';
  }
}

function rememberPhone(phone: string): void {
  try {
    localStorage.setItem(REMEMBERED_PHONE_KEY, phone);
  } catch {
    // Not remembering the phone costs the user one entry next time.
  }
}

export interface LoginFormInputs {
  /** The `redirect` query of the current route. */
  readRedirect: () => unknown;
  switchLayout: WindowLayouts['switchLayout'];
}

export function createLoginForm({ readRedirect, switchLayout }: LoginFormInputs) {
  const fields = reactive<LoginFields>({ phone: readRememberedPhone(), password: '', captcha: '' });
  const captchaId = ref<Id>('');
  const captchaImage = ref('');
  const submitting = ref(false);
  const captchaLoading = ref(false);

  async function loadCaptcha(): Promise<void> {
    if (captchaLoading.value) return;
    captchaLoading.value = true;
    try {
      const captcha = await getCaptcha();
      captchaId.value = captcha.captchaId;
      captchaImage.value = captcha.imageUrl;
      fields.captcha = '';
    } catch {
      captchaId.value = '';
      captchaImage.value = '';
      toast.error('验证码加载失败，点击图片重试');
    } finally {
      captchaLoading.value = false;
    }
  }

  function validateForm(): boolean {
    const warning = validateLoginForm(fields, captchaId.value);
    if (warning) toast.warning(warning);
    return warning === null;
  }

  async function submitLogin(): Promise<void> {
    if (submitting.value || !validateForm()) return;
    submitting.value = true;
    try {
      const phone = fields.phone.trim();
      const result = await login({
        phone,
        password: fields.password,
        captchaId: captchaId.value,
        captchaCode: fields.captcha.trim(),
      });
      if (!result?.token) {
        toast.error('登录失败：接口未返回 token');
        void loadCaptcha();
        return;
      }
      const restaurants = Array.isArray(result.restaurants) ? result.restaurants : [];
      if (restaurants.length === 0) {
        toast.warning(NO_RESTAURANT_WARNING);
        void loadCaptcha();
        return;
      }
      useUserStore().setLogin({
        token: result.token,
        user: result.user ?? null,
        restaurants,
        defaultRestaurantId: result.defaultRestaurantId,
      });
      rememberPhone(phone);
      await switchLayout('home', redirectTarget(readRedirect()));
      toast.success('登录成功');
    } catch (error) {
      toast.error((error instanceof Error && error.message) || '登录失败');
      void loadCaptcha();
    } finally {
      submitting.value = false;
    }
  }

  return { fields, captchaId, captchaImage, submitting, captchaLoading, loadCaptcha, submitLogin };
}

export type LoginFormState = ReturnType<typeof createLoginForm>;
