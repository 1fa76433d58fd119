// Prints the DEP-5 paragraphs of the npm packages the UI build depends on in
// production, one per package, then the text of each licence they use once.
// Usage: node packaging/linux/ui-notices.mjs <project folder>
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';

const root = process.argv[2];
if (!root) throw new Error('usage: ui-notices.mjs <project folder>');

// Licences that Debian ships in /usr/share/common-licenses are named, not copied.
const COMMON_LICENCES = new Set(['Apache-2.0', 'GPL-2.0', 'GPL-3.0', 'LGPL-2.1', 'LGPL-3.0', 'MPL-2.0']);

const folders = execFileSync('npm', ['ls', '--omit=dev', '--all', '--parseable'], { cwd: root, encoding: 'utf8' })
  .split('\n').filter(Boolean).slice(1); // the first line is the project itself

function licenceFile(folder) {
  const name = readdirSync(folder).find((file) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(file));
  return name ? readFileSync(join(folder, name), 'utf8') : null;
}

const packages = new Map();
for (const folder of folders) {
  const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
  if (typeof manifest.license !== 'string') throw new Error(`${manifest.name}: no licence in package.json`);
  const text = licenceFile(folder);
  const holders = text
    ? [...new Set(text.split('\n').map((line) => line.trim()).filter((line) => /^(\(c\)|copyright)\b/i.test(line))
        .filter((line) => !/copyright (notice|owner|holder|license|statement)/i.test(line)))]
    : [];
  packages.set(`${manifest.name}@${manifest.version}`, {
    path: relative(root, folder), licence: manifest.license, holders, text,
  });
}

const licences = new Map();
for (const [id, pkg] of [...packages].sort(([a], [b]) => a.localeCompare(b))) {
  const holders = pkg.holders.length > 0 ? pkg.holders.map((line) => line.replace(/^(copyright\s*)?(\(c\)|©)?\s*/i, '')) : [`the authors of ${id}`];
  console.log(`\nFiles: ${pkg.path}/*`);
  console.log(`Copyright: ${holders.join('\n ')}`);
  console.log(`License: ${pkg.licence}`);
  console.log(`Comment: ${id}`);
  if (!licences.has(pkg.licence) && (pkg.text || COMMON_LICENCES.has(pkg.licence))) licences.set(pkg.licence, pkg.text);
}
for (const licence of new Set([...packages.values()].map((pkg) => pkg.licence))) {
  if (!licences.has(licence)) throw new Error(`no licence text for ${licence}`);
}

for (const [licence, text] of [...licences].sort(([a], [b]) => a.localeCompare(b))) {
  console.log(`\nLicense: ${licence}`);
  if (COMMON_LICENCES.has(licence)) {
    console.log(` On Debian systems, the complete text of this licence is in\n /usr/share/common-licenses/${licence}.`);
    continue;
  }
  // The terms without the holders' lines, as the paragraphs above name them.
  const body = text.split('\n').filter((line) => !/^\s*(\(c\)|copyright)\b/i.test(line.trim()) || /copyright (notice|owner|holder)/i.test(line))
    .join('\n').trim().replace(/^(the )?(mit|isc|bsd[- ]?\d?[- ]?clause)?\s*licen[cs]e\s*(\(mit\))?\s*\n+/i, '');
  console.log(body.split('\n').map((line) => (line.trim() === '' ? ' .' : ` ${line.trimEnd()}`)).join('\n'));
}
