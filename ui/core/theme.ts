// The widget set's theme, from the design tokens (assets/tokens.css).
import type { GlobalThemeOverrides } from 'naive-ui';
import { token } from './tokens';

export const appThemeOverrides: GlobalThemeOverrides = {
  common: {
    // The widgets put white text on their primary fills: the deep brand shade carries it.
    primaryColor: token('--color-primary-strong'),
    primaryColorHover: token('--color-primary-strong-hover'),
    primaryColorPressed: token('--color-primary-strong-pressed'),
    primaryColorSuppl: token('--color-primary-strong-hover'),
    textColorBase: token('--color-text'),
    placeholderColor: token('--color-placeholder'),
    fontFamily: token('--font-family'),
  },
};
