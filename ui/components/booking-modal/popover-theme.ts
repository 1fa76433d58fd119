// The look of the booking dialog's popovers (the date and the tables), from
// the design tokens.
import { token } from '../../core/tokens';

export const popoverTheme = (padding: string) => ({
  padding,
  borderRadius: token('--radius-xl'),
  boxShadow: token('--shadow-popover'),
});
