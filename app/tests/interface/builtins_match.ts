// Every built-in example, loaded the way the editor loads it (only the flags
// its flavour offers are kept), matches its own sample text on the road the
// window takes for its flavour: in the page for JavaScript and TypeScript,
// through the command dispatcher (the flavour's engine program, or the
// in-process engine that stands in) for every other flavour. No match runs
// across a line break unless the row asks for dot-all: the samples hold one
// case per line.
//
// Run with vite-node: builtins_match.ts TAVELBROOK_INVOKE
import { execFileSync } from 'node:child_process';
import { buildBuiltinLibrary } from '../../../src/library/builtins';
import { filterFlags } from '../../../src/model/flavors';
import { matchCompact } from '../../../src/model/inPage';
import { isNativeFlavor } from '../../../src/evaluation/routing';

const invokePath = process.argv[process.argv.length - 1];
const MISSING = /not found on this system/;

function nativeMatches(args: Record<string, unknown>): { texts: string[] } | { error: string } {
  try {
    const out = execFileSync(invokePath, ['test_regex', JSON.stringify(args)], { encoding: 'utf8', timeout: 120_000 });
    return { texts: (JSON.parse(out) as { match: string }[]).map((m) => m.match) };
  } catch (err) {
    return { error: (err as { stdout?: string }).stdout ?? String(err) };
  }
}

function pageMatches(pattern: string, flags: string[], text: string): string[] {
  const { count, stride, offsets } = matchCompact(pattern, flags, text);
  return Array.from({ length: count }, (_, k) => text.slice(offsets[k * stride], offsets[k * stride + 1]));
}

const failures: string[] = [];
for (const p of buildBuiltinLibrary(0).patterns) {
  const kept = filterFlags(p.flags, p.flavor);
  const label = `${p.id} ${p.flavor} ${JSON.stringify(p.name)} /${p.pattern}/${kept.join('')}`;
  let texts: string[];
  if (!isNativeFlavor(p.flavor)) {
    texts = pageMatches(p.pattern, kept, p.testText);
  } else {
    const got = nativeMatches({ pattern: p.pattern, text: p.testText, flags: kept.join(''), flavor: p.flavor });
    if ('error' in got) {
      if (MISSING.test(got.error)) console.log('SKIP', label, got.error.trim());
      else failures.push(`${label}: ${got.error.trim()}`);
      continue;
    }
    texts = got.texts;
  }
  if (texts.length === 0) failures.push(`${label}: no match in its sample`);
  const across = texts.find((t) => t.includes('\n'));
  if (across !== undefined && !kept.includes('s')) failures.push(`${label}: a match runs across lines: ${JSON.stringify(across)}`);
}
for (const f of failures) console.log('FAIL', f);
if (failures.length > 0) process.exit(1);
console.log('every built-in matches its sample');
