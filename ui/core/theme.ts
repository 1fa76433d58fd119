import type { GlobalThemeOverrides } from 'naive-ui';

export const PRIMARY_COLOR = '#ff6b35';
export const PRIMARY_COLOR_HOVER = '#f55f28';

export const appThemeOverrides: GlobalThemeOverrides = {
  common: {
    primaryColor: PRIMARY_COLOR,
    primaryColorHover: PRIMARY_COLOR_HOVER,
    primaryColorPressed: '#e85520',
    primaryColorSuppl: PRIMARY_COLOR_HOVER,
    textColorBase: '#1a1a1a',
    fontFamily: 'Inter,-apple-system,BlinkMacSystemFont,Segoe UI,Roboto,sans-serif',
  },
};
