// Random pattern texts (inline flags anywhere in a branch, quoted runs with
// quantifiers, classes, look-arounds) must survive the trip through the tree:
// parse → generate → parse gives the same tree in every flavour, and after
// an edit the regenerated pattern is accepted by the engine and matches what
// the original text with that edit applied by hand matches. The engine is
// PCRE2 through /usr/bin/php, asked once for a whole batch; the in-page
// engine checks the JavaScript flavour's subset.
import { spawnSync } from 'node:child_process';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { edits } from './edits';
import { FLAVOR_ORDER } from './flavors';
import { QUOTING_FLAVORS } from './generator';
import { generateBody } from './generator';
import { makeCharacter } from './nodes';
import { parsePattern } from './parser';
import { shapeOf } from './shape';

const atomPcre = fc.letrec<{ atom: string; seq: string; alt: string }>((tie) => ({
  atom: fc.oneof(
    { depthSize: 'small', maxDepth: 3 },
    fc.constantFrom('a', 'b', 'c', 'B', '\\.', '.', '[a-b]', '[^c]', '(?i)', '(?-i)', '\\Qa.\\E', '\\Qb+c\\E', '\\Q.\\E'),
    tie('alt').map((x) => `(${x})`),
    tie('alt').map((x) => `(?:${x})`),
    tie('alt').map((x) => `(?i:${x})`),
    tie('alt').map((x) => `(?=${x})`),
    tie('alt').map((x) => `(?!${x})`),
    fc.constantFrom('a', 'b', '[bc]').map((x) => `(?<=${x})`),
  ),
  seq: fc.array(fc.tuple(tie('atom'), fc.constantFrom('', '', '*', '+', '?', '{1,2}')), { minLength: 1, maxLength: 4 })
    .map((parts) => parts.map(([a, q]) => (a.startsWith('(?i)') || a.startsWith('(?-i)') || a.startsWith('(?=') || a.startsWith('(?!') || a.startsWith('(?<=') ? a : a + q)).join('')),
  alt: fc.array(tie('seq'), { minLength: 1, maxLength: 3 }).map((b) => b.join('|')),
}));

const atomJs = fc.letrec<{ atom: string; seq: string; alt: string }>((tie) => ({
  atom: fc.oneof(
    { depthSize: 'small', maxDepth: 3 },
    fc.constantFrom('a', 'b', 'c', 'B', '\\.', '.', '[a-b]', '[^c]'),
    tie('alt').map((x) => `(${x})`),
    tie('alt').map((x) => `(?:${x})`),
    tie('alt').map((x) => `(?=${x})`),
    fc.constantFrom('a', '[bc]').map((x) => `(?<=${x})`),
  ),
  seq: fc.array(fc.tuple(tie('atom'), fc.constantFrom('', '', '*', '+', '?', '{1,2}')), { minLength: 1, maxLength: 4 })
    .map((parts) => parts.map(([a, q]) => (a.startsWith('(?=') || a.startsWith('(?<=') ? a : a + q)).join('')),
  alt: fc.array(tie('seq'), { minLength: 1, maxLength: 3 }).map((b) => b.join('|')),
}));

const SUBJECTS = ['', 'a', 'ab', 'aB', 'C', 'abc', 'a.b', 'b+c', 'A.B+C', 'ba.', 'cab', 'bbb', '.', 'acB.c'];
const withZ = [...SUBJECTS, ...SUBJECTS.map((s) => s + 'z'), 'zz', 'azc'];

/** Edits a person can make, each with the text the edit stands for. */
function editedPairs(pattern: string, flavor: string): [generated: string, byHand: string][] {
  const appended = parsePattern(pattern, [], flavor);
  edits.appendNode(appended, makeCharacter('literal', 'z'));
  const wrapped = parsePattern(pattern, [], flavor);
  edits.wrapInGroup(wrapped, [wrapped.body[0].id], 'nonCapturing');
  return [
    [generateBody(appended), `(?:${pattern})z`],
    [generateBody(wrapped), pattern],
  ];
}

type Found = [string, number][] | null;

// One PHP run for the whole batch: for each pattern its matches in every
// subject, or null when PCRE2 refuses it.
function pcreMatches(patterns: string[]): Found[][] {
  const script = `
    $in = json_decode(stream_get_contents(STDIN), true);
    $out = [];
    foreach ($in['patterns'] as $p) {
      $row = [];
      foreach ($in['subjects'] as $s) {
        $n = @preg_match_all('~' . $p . '~', $s, $m, PREG_OFFSET_CAPTURE);
        $row[] = $n === false ? null : $m[0];
      }
      $out[] = $row;
    }
    echo json_encode($out);`;
  const run = spawnSync('/usr/bin/php', ['-r', script], { input: JSON.stringify({ patterns, subjects: withZ }), encoding: 'utf8' });
  if (run.status !== 0) throw new Error(run.stderr);
  return JSON.parse(run.stdout) as Found[][];
}

function jsMatches(pattern: string): Found[] {
  let re: RegExp;
  try {
    re = new RegExp(pattern, 'g');
  } catch {
    return withZ.map(() => null);
  }
  return withZ.map((s) => [...s.matchAll(re)].map((m): [string, number] => [m[0], m.index!]));
}

describe('pattern texts through the tree', () => {
  it('parse → generate → parse gives the same tree in every flavour', () => {
    fc.assert(
      fc.property(atomPcre.alt, (pattern) => {
        for (const flavor of FLAVOR_ORDER) {
          const first = parsePattern(pattern, [], flavor);
          const text = generateBody(first);
          // Without \\Q…\\E a quoted run is written escaped and reads back as a plain literal.
          const shape = shapeOf(first.body);
          const expected = QUOTING_FLAVORS.has(flavor) ? shape : shape.replace(/Q'/g, "'");
          expect(shapeOf(parsePattern(text, [], flavor).body), `${flavor}: ${pattern} → ${text}`).toBe(expected);
        }
      }),
      { numRuns: 200 },
    );
  }, 60_000);

  it('an edited pattern is accepted and matches what the same edit by hand matches (PCRE2 flavours)', () => {
    const patterns = fc.sample(atomPcre.alt, { numRuns: 150, seed: 21 });
    const cases: { flavor: string; pattern: string; generated: string; byHand: string }[] = [];
    for (const pattern of patterns) {
      for (const flavor of ['php', 'perl', 'java']) {
        for (const [generated, byHand] of editedPairs(pattern, flavor)) cases.push({ flavor, pattern, generated, byHand });
      }
    }
    const found = pcreMatches(cases.flatMap((c) => [c.generated, c.byHand]));
    cases.forEach((c, i) => {
      const [got, want] = [found[2 * i], found[2 * i + 1]];
      expect(want.every((m) => m !== null), `by hand: ${c.byHand}`).toBe(true);
      expect(got, `${c.flavor}: ${c.pattern} edited → ${c.generated}`).toEqual(want);
    });
  }, 60_000);

  it('an edited pattern matches what the same edit by hand matches (javascript, in the page)', () => {
    for (const pattern of fc.sample(atomJs.alt, { numRuns: 150, seed: 21 })) {
      for (const [generated, byHand] of editedPairs(pattern, 'javascript')) {
        expect(jsMatches(generated), `${pattern} edited → ${generated}`).toEqual(jsMatches(byHand));
      }
    }
  }, 60_000);
});
