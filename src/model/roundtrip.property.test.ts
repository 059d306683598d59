// Random trees built with the node constructors must read back as the same
// tree from the text generated for each flavour that can express them.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { FLAVOR_INFO, FLAVOR_ORDER } from './flavors';
import { generateBody } from './generator';
import {
  makeAnchor, makeBackReference, makeCharacter, makeChoice, makeClass, makeConditional, makeGroup, makeLookaround,
  makePosix, makeRange, makeUnicodeProperty,
} from './nodes';
import { normaliseTree } from './normalise';
import { parsePattern } from './parser';
import { shapeOf } from './shape';
import { walkNodes } from './tree';
import type { AnchorKind, Condition, Quantifier, RegexNode } from './types';
import { classifyUnicodeProperty } from './unicodeProperty';

// Characters that cannot run into a neighbour's escape (no hex digits, no
// digits after a numeric reference, nothing that looks verbose).
const letter = fc.constantFrom('g', 'h', 'j', 'q', 'y', 'z');
const name = fc.stringMatching(/^[a-h][a-h0-9]{0,3}$/);

const quantifier: fc.Arbitrary<Quantifier | null> = fc.oneof(
  fc.constant(null),
  fc.record({
    kind: fc.constantFrom('*', '+', '?') as fc.Arbitrary<'*' | '+' | '?'>,
    lazy: fc.boolean(),
  }),
  fc.tuple(fc.nat(5), fc.option(fc.nat(5), { nil: undefined }), fc.boolean()).map(([min, extra, lazy]) => {
    const q: Quantifier = { kind: 'range', min, lazy };
    if (extra !== undefined) q.max = min + extra;
    return q;
  }),
).chain((q) => (q && !q.lazy ? fc.boolean().map((p) => (p ? { ...q, possessive: true } : q)) : fc.constant(q)));

function withQ<T extends RegexNode>(node: T, q: Quantifier | null): T {
  node.quantifier = q;
  return node;
}

const literal = fc.oneof(
  fc.array(fc.oneof(letter, fc.constantFrom('\\.', '\\+', '\\(')), { minLength: 1, maxLength: 3 }).map((p) => makeCharacter('literal', p.join(''))),
  fc.tuple(fc.oneof(letter, fc.constant('\\.')), quantifier).map(([v, q]) => withQ(makeCharacter('literal', v), q)),
);
const escape = fc.tuple(fc.constantFrom('d', 'w', 's', 'D', 'W', 'S', 't', 'n', 'x41', 'u00e9', 'u{1F600}', 'cA', '0', 'R'), quantifier)
  .map(([v, q]) => withQ(makeCharacter('escape', /^[DWS]$/.test(v) ? v.toLowerCase() : v, /^[DWS]$/.test(v)), q));
const dot = quantifier.map((q) => withQ(makeCharacter('dot', '.'), q));
const anchor = fc.constantFrom<AnchorKind>('start', 'end', 'wordBoundary', 'nonWordBoundary', 'startOfString', 'endOfString', 'endOfStringOnly', 'matchStart', 'matchReset')
  .map((k) => makeAnchor(k));
const property = fc.tuple(fc.constantFrom('L', 'Lu', 'Greek', 'sc=Greek', 'IsHan', 'Alphabetic', 'blk=Basic_Latin'), fc.boolean(), quantifier)
  .map(([n, neg, q]) => {
    const { property: p, value } = classifyUnicodeProperty(n);
    return withQ(makeUnicodeProperty(n, neg, p, value), q);
  });
const member = fc.oneof(
  letter.map((l) => makeCharacter('literal', l)),
  fc.constantFrom(['a', 'f'], ['g', 'z'], ['0', '9']).map(([f, t]) => makeRange(f, t)),
  fc.tuple(fc.constantFrom('alpha', 'digit'), fc.boolean()).map(([n, neg]) => makePosix(n, neg)),
  fc.constantFrom('d', 'D', 'w', 'S', 'h').map((v) => makeCharacter('escape', v, /[DWSHV]/.test(v))),
  property.map((p) => withQ(p, null)),
);
const cls = fc.tuple(fc.array(member, { minLength: 1, maxLength: 4 }), fc.boolean(), quantifier)
  .map(([members, neg, q]) => withQ(makeClass(members, neg), q));
const backRef = fc.tuple(
  fc.oneof(fc.integer({ min: 1, max: 9 }), name),
  fc.boolean(),
  quantifier,
).map(([ref, call, q]) => {
  const node = makeBackReference(ref);
  if (call) node.mode = 'pattern';
  return withQ(node, q);
});
const recursion = fc.constant(null).map(() => {
  const node = makeBackReference(0);
  node.mode = 'pattern';
  return node;
});

const tree = fc.letrec<{ node: RegexNode; seq: RegexNode[]; inner: RegexNode[]; group: RegexNode; look: RegexNode; cond: RegexNode }>((tie) => ({
  node: fc.oneof(
    { depthSize: 'small', withCrossShrink: true },
    literal, escape, dot, anchor, property, cls, backRef, recursion,
    tie('group'), tie('look'), tie('cond'),
  ),
  seq: fc.array(tie('node'), { maxLength: 4 }),
  // A list that may be a bare alternation: only where it stands alone.
  inner: fc.oneof(
    tie('seq'),
    fc.array(tie('seq'), { minLength: 2, maxLength: 3 }).map((branches) => [makeChoice(branches)]),
  ),
  group: fc.tuple(fc.constantFrom('capturing', 'nonCapturing', 'named', 'atomic', 'flags'), tie('inner'), name, quantifier)
    .map(([kind, children, n, q]) => {
      if (kind === 'flags') {
        const g = makeGroup('nonCapturing', children);
        g.flagsOn = 'i';
        return withQ(g, q);
      }
      return withQ(makeGroup(kind as 'capturing', children, kind === 'named' ? n : ''), q);
    }),
  look: fc.tuple(fc.constantFrom('lookahead', 'lookbehind') as fc.Arbitrary<'lookahead' | 'lookbehind'>, fc.boolean(), tie('inner'))
    .map(([k, neg, children]) => makeLookaround(k, neg, children)),
  cond: fc.tuple(
    fc.oneof(
      fc.integer({ min: 1, max: 9 }).map((ref): Condition => ({ kind: 'groupRef', ref })),
      fc.tuple(name, fc.constantFrom('angleBracket', 'bare') as fc.Arbitrary<'angleBracket' | 'bare'>)
        .map(([ref, nameSyntax]): Condition => ({ kind: 'groupRef', ref, nameSyntax })),
      fc.oneof(fc.constant(null), fc.integer({ min: 1, max: 9 }), name).map((ref): Condition => ({ kind: 'recursion', ref })),
      tie('look').map((node): Condition => ({ kind: 'lookaround', node: node as never })),
    ),
    tie('seq'),
    fc.option(tie('seq'), { nil: undefined }),
    quantifier,
  ).map(([c, yes, no, q]) => withQ(makeConditional(c, yes, no), q)),
}));

/** Neighbouring plain literals read back as one run; compare trees with them merged. */
function mergeLiterals(list: RegexNode[]): RegexNode[] {
  const out: RegexNode[] = [];
  for (const n of list) {
    const prev = out[out.length - 1];
    if (n.type === 'character' && n.kind === 'literal' && !n.quantifier && prev?.type === 'character' && prev.kind === 'literal' && !prev.quantifier) {
      out[out.length - 1] = { ...prev, value: prev.value + n.value };
      continue;
    }
    out.push(n);
  }
  for (const n of out) {
    if (n.type === 'group' || n.type === 'lookaround') n.children = mergeLiterals(n.children);
    else if (n.type === 'choice') n.branches = n.branches.map(mergeLiterals);
    else if (n.type === 'conditional') {
      n.yesBranch = mergeLiterals(n.yesBranch);
      if (n.noBranch) n.noBranch = mergeLiterals(n.noBranch);
      if (n.condition.kind === 'lookaround') n.condition.node.children = mergeLiterals(n.condition.node.children);
    }
  }
  return out;
}

function expressible(body: RegexNode[], flavor: (typeof FLAVOR_ORDER)[number]): boolean {
  const hidden = FLAVOR_INFO[flavor].hiddenTokenTypes;
  let ok = true;
  walkNodes(body, (n) => {
    if ((n.type === 'lookaround' || (n.type === 'conditional' && n.condition.kind === 'lookaround')) && hidden.includes('lookaround')) ok = false;
    if (n.type === 'backReference' && hidden.includes('backref')) ok = false;
  });
  return ok;
}


describe('generate then parse', () => {
  it('gives back the same tree in every flavour that can express it', () => {
    fc.assert(
      fc.property(tree.seq, (body) => {
        normaliseTree(body);
        const expected = shapeOf(normaliseTree(mergeLiterals(JSON.parse(JSON.stringify(body)))));
        for (const flavor of FLAVOR_ORDER) {
          if (!expressible(body, flavor)) continue;
          const text = generateBody({ body, flavor });
          const back = parsePattern(text, [], flavor);
          expect(back.unclosedCount, text).toBe(0);
          expect(shapeOf(normaliseTree(back.body)), `${flavor}: ${text}`).toBe(expected);
        }
      }),
      { numRuns: 300 },
    );
  }, 60_000);
});
