// The design tokens of assets/tokens.css, read for code that needs a token's
// value rather than a reference to it in a style (the widget theme).
import sheet from '../../assets/tokens.css?raw';

const values = new Map([...sheet.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)].map((m) => [m[1]!, m[2]!.trim()]));

/** The value written for a token in the sheet; a name the sheet lacks is a programming error. */
export function token(name: `--${string}`): string {
  const value = values.get(name);
  if (value === undefined) throw new Error(`no design token ${name} in assets/tokens.css`);
  return value;
}
