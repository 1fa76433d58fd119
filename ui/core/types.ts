// Account-side records exchanged with the reservation service.

export type Id = number | string;

export interface MealPeriod {
  meal_period_id?: Id | null;
  name?: string;
  custom_name?: string;
  is_visible?: boolean;
  sort_order?: number;
  is_default?: boolean;
}

/** One restaurant; kept whole, so fields the UI does not read survive untouched. */
export interface Restaurant {
  id: Id;
  name?: string;
  staffRoleName?: string;
  mealPeriods?: MealPeriod[];
  [extra: string]: unknown;
}

export interface UserInfo {
  realName?: string;
  phone?: string;
  [extra: string]: unknown;
}

export interface LoginResult {
  token?: string;
  user?: UserInfo | null;
  restaurants?: Restaurant[];
  defaultRestaurantId?: Id | null;
}

export interface ProfileResult {
  user?: UserInfo | null;
  restaurants?: Restaurant[];
  defaultRestaurantId?: Id | null;
}

export interface Captcha {
  /** As the service gave it (a number or a text); empty text when there is none. */
  captchaId: Id;
  imageUrl: string;
}

export interface LoginForm {
  phone: string;
  password: string;
  captchaId: Id;
  captchaCode: string;
}

export interface ClientInfo {
  systemVersion?: string;
  softwareVersion?: string;
}
