// Prints "<passed> <failed>" over the JUnit XML files given as arguments.
// A test case with <failure> or <error> failed; one that was skipped counts as neither.
import { readFileSync } from 'node:fs';

let passed = 0;
let failed = 0;
for (const file of process.argv.slice(2)) {
  const cases = readFileSync(file, 'utf8').split(/<testcase\b/).slice(1);
  for (const chunk of cases) {
    const close = chunk.indexOf('</testcase>');
    const body = close >= 0 ? chunk.slice(0, close) : chunk;
    if (/<(failure|error)\b/.test(body)) failed += 1;
    else if (/<skipped\b/.test(body) || /status="(notrun|disabled)"/.test(body)) continue;
    else passed += 1;
  }
}
console.log(`${passed} ${failed}`);
