// Every flavour through the real command dispatcher, read back by the
// interface's own code: match positions must land on the characters the
// engine matched, whatever unit the answering engine counts in, and a
// replacement built from blocks must reach each engine in the syntax it
// expands, literals included.
//
// Run with vite-node: shown_positions.ts TAVELBROOK_INVOKE
import { execFileSync } from 'node:child_process';
import { installNativeBackend, type NativeReply } from '../../../src/platform/native';
import { FLAVOR_ORDER } from '../../../src/model/flavors';
import type { ReplaceBlock } from '../../../src/model/replacement';
import { nativeReplacement } from '../../../src/evaluation/routing';
import { unitForFlavor } from '../../../src/evaluation/offsets';
import { shownMatches, shownReplacement } from '../../../src/evaluation/useEvaluation';

const invokePath = process.argv[process.argv.length - 1];

function call(name: string, args: Record<string, unknown>): NativeReply {
  try {
    const out = execFileSync(invokePath, [name, JSON.stringify(args)], { encoding: 'utf8', timeout: 120_000 });
    return { ok: true, value: JSON.parse(out) };
  } catch (err) {
    const out = (err as { stdout?: string }).stdout ?? '';
    return { ok: false, error: out ? JSON.parse(out) : String(err) };
  }
}

installNativeBackend({
  async post(message) {
    if (message.kind !== 'command') return { ok: false, error: 'no plug-ins here' };
    return call(message.name, message.args);
  },
});

// A "t" after a character of each UTF-8 width, and two side by side.
const TEXT = 'é t€ t😀 tt ü';
const T_AT = [...TEXT.matchAll(/t/g)].map((m) => m.index!);

// A literal that holds what each syntax must escape: "$1" (a reference in
// most syntaxes, and group 1 exists), a backslash, "&" and "%".
const LITERAL = 'cost: $1.00 \\ & %';
const BLOCKS: ReplaceBlock[] = [
  { type: 'literal', text: LITERAL },
  { type: 'group', index: 1, name: 'x' },
  { type: 'literal', text: '.' },
  { type: 'wholeMatch' },
];
const REPLACED = TEXT.replace(/t/g, `${LITERAL}t.t`);
// R's replacement syntax (gsub with perl = TRUE) has no form for the whole match.
const NO_WHOLE_MATCH = new Set(['r']);

const failures: string[] = [];
const check = (name: string, ok: boolean, detail: unknown): void => {
  if (!ok) {
    failures.push(name);
    console.log('FAIL', name, JSON.stringify(detail));
  }
};

// Engines this machine cannot run answer with this error; their flavour is
// then skipped rather than failed.
const MISSING = /not found on this system/;

async function main(): Promise<void> {
  for (const flavor of FLAVOR_ORDER) {
    if (flavor === 'javascript' || flavor === 'typescript') continue; // matched in the page
    // A named group where the flavour has them, so the named reference is sent too.
    const pattern = flavor === 'postgresql' ? '(t)' : flavor === 'python' || flavor === 'go' || flavor === 'rust' ? '(?P<x>t)' : '(?<x>t)';
    const flags = '';
    const test = call('test_regex', { pattern, text: TEXT, flags, flavor });
    if (!test.ok && JSON.stringify(test.error).match(MISSING)) {
      console.log('SKIP', flavor, JSON.stringify(test.error));
      continue;
    }
    check(`${flavor}: test answered`, test.ok, test);
    if (!test.ok) continue;
    const shown = shownMatches(test.value, TEXT);
    check(`${flavor}: highlights stand on the matched characters`,
      JSON.stringify(shown.map((m) => m.index)) === JSON.stringify(T_AT), { note: (test.value as { engine_note?: string }[])[0]?.engine_note, shown });

    const blocks = NO_WHOLE_MATCH.has(flavor) ? [...BLOCKS.slice(0, -1), BLOCKS[1]] : BLOCKS;
    const { replacement, authentic } = await nativeReplacement(blocks, flavor);
    const replace = call('replace_regex', { pattern, text: TEXT, flags, flavor, replacement });
    check(`${flavor}: replace answered`, replace.ok, { replacement, replace });
    if (!replace.ok) continue;
    const view = shownReplacement(replace.value, TEXT, unitForFlavor(flavor, authentic));
    check(`${flavor}: literals arrive literal`, view.result === REPLACED, { replacement, result: view.result });
    const deleted = view.diff.filter((s) => s.type === 'delete').map((s) => s.text).join('');
    const kept = view.diff.filter((s) => s.type !== 'delete').map((s) => s.text).join('');
    check(`${flavor}: replace spans rebuild the result`, kept === view.result, view.diff);
    if (view.count !== null) {
      check(`${flavor}: listed replacements delete exactly the matches`, view.count === T_AT.length && deleted === 'tttt', view.diff);
    }
  }
  if (failures.length > 0) {
    console.log(`${failures.length} failed`);
    process.exit(1);
  }
  console.log('all flavours passed');
}

void main();
