// The widget set's theme, from the design tokens (assets/tokens.css).
import type { GlobalThemeOverrides } from 'naive-ui';
import { token } from './tokens';

export const appThemeOverrides: GlobalThemeOverrides = {
  common: {
    primaryColor: token('--color-primary'),
    primaryColorHover: token('--color-primary-hover'),
    primaryColorPressed: token('--color-primary-pressed'),
    primaryColorSuppl: token('--color-primary-hover'),
    textColorBase: token('--color-text'),
    fontFamily: token('--font-family'),
  },
};
