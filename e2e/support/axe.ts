// The accessibility audit: axe-core's WCAG 2.1 A/AA rules and its best
// practices, run in the page, and the figures read from its answer.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { AxeResults, ImpactValue, Result, RunOptions } from 'axe-core';

type Impact = NonNullable<ImpactValue>;
import type { Page } from 'playwright-core';

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const RULE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];

/** The impacts a page must not have. */
export const BLOCKING_IMPACTS: readonly Impact[] = ['serious', 'critical'];

export interface Finding {
  impact: Impact;
  rule: string;
  nodes: number;
  /** The first few offending elements, to find them. */
  targets: string[];
}

export interface TextContrast {
  ratio: number;
  required: number;
  colours: string;
  text: string;
}

/** Runs the rules on the whole document as it is now. Evaluated rather than added as a script tag, so a page's CSP cannot keep it out. */
export async function audit(page: Page): Promise<AxeResults> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE_SOURCE);
  const options: RunOptions = { runOnly: { type: 'tag', values: RULE_TAGS } };
  return page.evaluate(
    (opts) => (window as unknown as { axe: { run: (c: Document, o: RunOptions) => Promise<AxeResults> } }).axe.run(document, opts),
    options,
  );
}

export function findings(results: AxeResults): Finding[] {
  return results.violations.map((v: Result) => ({
    impact: v.impact ?? 'minor',
    rule: v.id,
    nodes: v.nodes.length,
    targets: v.nodes.slice(0, 3).map((n) => n.target.join(' ')),
  }));
}

/** The text with the lowest contrast the colour rule measured, passing or not. */
export function lightestText(results: AxeResults): TextContrast | undefined {
  const rule = (list: Result[]) => list.find((r) => r.id === 'color-contrast')?.nodes ?? [];
  let lightest: TextContrast | undefined;
  for (const node of [...rule(results.violations), ...rule(results.passes)]) {
    const data = node.any.find((check) => check.id === 'color-contrast')?.data as
      | { contrastRatio?: number; expectedContrastRatio?: string; fgColor?: string; bgColor?: string }
      | undefined;
    if (!data?.contrastRatio || (lightest && lightest.ratio <= data.contrastRatio)) continue;
    lightest = {
      ratio: data.contrastRatio,
      required: Number.parseFloat(data.expectedContrastRatio ?? '4.5'),
      colours: `${data.fgColor} on ${data.bgColor}`,
      text: node.target.join(' '),
    };
  }
  return lightest;
}

/** One page's figures as printable lines: each finding by impact and rule, then the lightest text. */
export function report(name: string, results: AxeResults): string {
  const lines = findings(results)
    .sort((a, b) => impactRank(b.impact) - impactRank(a.impact) || a.rule.localeCompare(b.rule))
    .map((f) => `  ${f.impact.padEnd(8)} ${f.rule.padEnd(32)} ${String(f.nodes).padStart(4)}  ${f.targets.join(' | ')}`);
  const light = lightestText(results);
  const contrast = light
    ? `  lightest text ${light.ratio}:1 (needs ${light.required}:1), ${light.colours}, ${light.text}`
    : '  no text measured';
  return [`[axe] ${name}: ${lines.length ? `${lines.length} rules violated` : 'no violations'}`, ...lines, contrast].join('\n');
}

function impactRank(impact: Impact): number {
  return ['minor', 'moderate', 'serious', 'critical'].indexOf(impact);
}
