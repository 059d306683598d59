// Every built-in example matches its own sample text on the road the window
// takes for its flavour: in the page for JavaScript and TypeScript, through
// the command dispatcher (the flavour's engine program, or the in-process
// engine that stands in) for every other flavour.
//
// Run with vite-node: builtins_match.ts TAVELBROOK_INVOKE
import { execFileSync } from 'node:child_process';
import { buildBuiltinLibrary } from '../../../src/library/builtins';
import { matchCompact } from '../../../src/model/inPage';
import { isNativeFlavor } from '../../../src/evaluation/routing';

const invokePath = process.argv[process.argv.length - 1];
const MISSING = /not found on this system/;

function nativeMatches(args: Record<string, unknown>): { count: number } | { error: string } {
  try {
    const out = execFileSync(invokePath, ['test_regex', JSON.stringify(args)], { encoding: 'utf8', timeout: 120_000 });
    return { count: (JSON.parse(out) as unknown[]).length };
  } catch (err) {
    return { error: (err as { stdout?: string }).stdout ?? String(err) };
  }
}

const failures: string[] = [];
for (const p of buildBuiltinLibrary(0).patterns) {
  const flags = p.flags.join('');
  const label = `${p.id} ${p.flavor} ${JSON.stringify(p.name)} /${p.pattern}/${flags}`;
  if (!isNativeFlavor(p.flavor)) {
    if (matchCompact(p.pattern, p.flags, p.testText).count === 0) failures.push(`${label}: no match in its sample`);
    continue;
  }
  const got = nativeMatches({ pattern: p.pattern, text: p.testText, flags, flavor: p.flavor });
  if ('error' in got) {
    if (MISSING.test(got.error)) console.log('SKIP', label, got.error.trim());
    else failures.push(`${label}: ${got.error.trim()}`);
  } else if (got.count === 0) {
    failures.push(`${label}: no match in its sample`);
  }
}
for (const f of failures) console.log('FAIL', f);
if (failures.length > 0) process.exit(1);
console.log('every built-in matches its sample');
