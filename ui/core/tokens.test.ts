import { describe, expect, it } from 'vitest';
import sheet from '../../assets/tokens.css?raw';
import { token } from './tokens';

// The UI's own sources and style sheets as text (tests and test helpers left out).
const sources = import.meta.glob(
  ['../**/*.{vue,ts}', '!../**/*.test.ts', '!../testing/**', '!../dist/**', '../../assets/*.css', '!../../assets/tokens.css'],
  { query: '?raw', import: 'default', eager: true },
) as Record<string, string>;

const definedIn = (text: string) => new Set([...text.matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1]));
const sheetNames = definedIn(sheet);

describe('design tokens', () => {
  it('are read from the sheet, and a name it lacks is refused', () => {
    expect(token('--color-primary')).toBe('#ff6b35');
    expect(token('--font-family')).toBe("Inter, -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, 'PingFang SC', 'Microsoft YaHei', 'Noto Sans CJK SC', sans-serif");
    expect(() => token('--color-no-such-role')).toThrow('--color-no-such-role');
  });

  it('every token a source uses is defined, in the sheet or by that source itself', () => {
    expect(Object.keys(sources)).toContain('../components/TableCardGrid.vue');
    const undefinedUses = Object.entries(sources).flatMap(([path, text]) => {
      const own = definedIn(text);
      return [...text.matchAll(/var\((--[\w-]+)/g)]
        .map((m) => m[1]!)
        .filter((name) => !sheetNames.has(name) && !own.has(name))
        .map((name) => `${path}: ${name}`);
    });
    expect(undefinedUses).toEqual([]);
  });

  it('no source writes a raw hex colour: colours come from the sheet', () => {
    const raw = Object.entries(sources).flatMap(([path, text]) =>
      [...text.matchAll(/#[0-9a-f]{3,8}\b/gi)].map((m) => `${path}: ${m[0]}`),
    );
    expect(raw).toEqual([]);
  });
});
