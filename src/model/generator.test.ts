import { afterEach, describe, expect, it } from 'vitest';
import { edits } from './edits';
import { constructRegistry, generateBody, generateNode, patternText, quantifierText, registerBuiltinHandlers, UnsupportedConstructError } from './generator';
import {
  makeBackReference, makeCharacter, makeChoice, makeConditional, makeGroup, makeUnicodeProperty,
} from './nodes';
import { normaliseTree } from './normalise';
import { parsePattern } from './parser';
import { findNode, listNodeIds } from './tree';
import type { ChoiceNode, ClassNode, Quantifier, RegexModel, RegexNode } from './types';
import { classifyUnicodeProperty } from './unicodeProperty';

const gen = (body: RegexNode[], flavor = 'javascript') => generateBody({ body, flavor });
const prop = (name: string) => {
  const { property, value } = classifyUnicodeProperty(name);
  return makeUnicodeProperty(name, false, property, value);
};

describe('quantifier text', () => {
  const cases: [Quantifier | null, string][] = [
    [null, ''],
    [{ kind: '*', lazy: false }, '*'],
    [{ kind: 'range', min: 2, lazy: false }, '{2,}'],
    [{ kind: 'range', min: 3, max: 3, lazy: false }, '{3}'],
    [{ kind: 'range', max: 5, lazy: false }, '{0,5}'],
    [{ kind: 'range', min: 2, lazy: true }, '{2,}?'],
    [{ kind: 'range', min: 2, lazy: false, possessive: true }, '{2,}+'],
  ];
  it.each(cases)('%j → %s', (q, text) => expect(quantifierText(q)).toBe(text));
});

describe('per-flavour spelling', () => {
  it('writes named groups and references per flavour', () => {
    const group = makeGroup('named', [makeCharacter('escape', 'd')], 'y');
    group.children[0].quantifier = { kind: '+', lazy: false };
    const body = [group, makeBackReference('y')];
    expect(gen(body, 'python')).toBe('(?P<y>\\d+)(?P=y)');
    expect(gen(body, 'go')).toBe('(?P<y>\\d+)\\k<y>');
    expect(gen(body, 'rust')).toBe('(?P<y>\\d+)\\k<y>');
    expect(gen(body, 'java')).toBe('(?<y>\\d+)\\k<y>');
  });

  it('spells scripts per flavour and leaves other properties as written', () => {
    const cases: [string, string, string][] = [
      ['sc=Greek', 'javascript', '\\p{Script=Greek}'],
      ['sc=Greek', 'csharp', '\\p{IsGreek}'],
      ['sc=Greek', 'python', '\\p{Greek}'],
      ['scx=Latn', 'javascript', '\\p{Script_Extensions=Latn}'],
      ['Greek', 'no-such-flavour', '\\p{Greek}'],
      ['L', 'java', '\\p{L}'],
      ['gc=Lu', 'csharp', '\\p{Lu}'],
      ['Alphabetic', 'csharp', '\\p{Alphabetic}'],
      // Only scripts have flavour spellings: a block keeps its own name.
      ['blk=Basic_Latin', 'csharp', '\\p{blk=Basic_Latin}'],
      ['Block=Greek', 'python', '\\p{Block=Greek}'],
      ['Emoji=Yes', 'java', '\\p{Emoji=Yes}'],
    ];
    for (const [name, flavor, text] of cases) expect(gen([prop(name)], flavor), `${name} in ${flavor}`).toBe(text);
  });

  it('quotes only where the flavour has \\Q…\\E', () => {
    const lit = makeCharacter('literal', 'a\\.b');
    lit.quoted = true;
    expect(gen([lit], 'java')).toBe('\\Qa.b\\E');
    expect(gen([lit], 'javascript')).toBe('a\\.b');
  });
});

describe('literals with quantifiers', () => {
  it('groups a run of several characters so the quantifier covers all of it', () => {
    const cases: [string, string][] = [['ab', '(?:ab)+'], ['a', 'a+'], ['\\.', '\\.+'], ['a\\.', '(?:a\\.)+'], ['😀', '😀+']];
    for (const [value, text] of cases) {
      const lit = makeCharacter('literal', value);
      lit.quantifier = { kind: '+', lazy: false };
      expect(gen([lit])).toBe(text);
      const back = parsePattern(text).body;
      expect(back.length, text).toBe(1);
    }
  });
});

describe('neighbours that would run together', () => {
  // A node edited after the fact: the pattern is read, one node is changed
  // as the editors change it, and the tree is written again. What the written
  // text matches in JavaScript shows whether it kept the tree's meaning.
  const cases: [string, number, string, string, string, string][] = [
    // pattern, node, new value, written, a text it must match, one it must not
    ['(a)\\1x', 2, '0', '(a)(?:\\1)0', 'aa0', 'a'],
    ['(a)\\1x', 2, '05', '(a)(?:\\1)05', 'aa05', 'a'],
    ['(a)\\1+x', 2, '0', '(a)\\1+0', 'aaa0', 'a'],
    ['(a)\\1\\dx', 3, '0', '(a)\\1\\d0', 'aa70', 'aa0'],
    ['\\x4g', 1, '1', '(?:\\x4)1', '', ''],
    ['\\0g', 1, '7', '(?:\\0)7', '\u00007', '\u0007'],
    ['\\07g', 1, '1', '(?:\\07)1', '\u00071', '\u0039'],
    // A typed octal escape is one node, so an edit after it leaves it alone.
    ['\\012x', 1, 'y', '\\012y', '\ny', '\u00012y'],
    ['(a)\\1x', 2, 'y', '(a)\\1y', 'aay', 'ay'],
  ];
  // pattern, member, new value, written
  const members: [string, number, string, string][] = [
    ['[\\0g]', 1, '7', '[\\x007]'],
    ['[\\0g]', 1, 'z', '[\\0z]'],
    ['[\\07g]', 1, '1', '[\\x071]'],
  ];
  it.each(members)('in a class, %s with member %i set to %s is written %s', (pattern, at, value, written) => {
    const m = parsePattern(pattern, [], 'pcre');
    const cls = m.body[0];
    if (cls.type !== 'class') throw new Error('not a class');
    (cls.children[at] as { value: string }).value = value;
    expect(gen(m.body, 'pcre')).toBe(written);
  });
  it.each(cases)('%s with node %i set to %s is written %s', (pattern, at, value, written, yes, no) => {
    const m = parsePattern(pattern, [], 'pcre');
    normaliseTree(m.body);
    (m.body[at] as { value: string }).value = value;
    const text = gen(m.body, 'pcre');
    expect(text).toBe(written);
    const back = parsePattern(text, [], 'pcre').body;
    expect(back.some((n) => n.type === 'backReference' && n.ref !== 1)).toBe(false);
    if (yes) expect(new RegExp(text).test(yes)).toBe(true);
    if (no) expect(new RegExp(`^${text}$`).test(no)).toBe(false);
  });
});

describe('characters kept bare where they repeat nothing', () => {
  // The parser keeps a stray *, +, ?, { and a backslash at the very end as
  // literals. After an edit beside them the written text must still match
  // what the blocks show, checked with the page's own engine.
  type Edit = (m: RegexModel) => void;
  const lit = (value: string) => makeCharacter('literal', value);
  const setValue = (at: number, value: string): Edit => (m) => edits.updateCharNode(m, m.body[at].id, { value });
  const cases: [string, string, Edit, string, string][] = [
    // pattern, written after the edit, the edit, a text it must match, one it must not
    ['id{x}', 'id\\{2}', setValue(2, '2'), 'id{2}', 'idd'],
    ['a{b}', 'a\\{3}', setValue(2, '3'), 'a{3}', 'aaa'],
    ['x{1,a}y', 'x\\{1,}y', setValue(2, '1,'), 'x{1,}y', 'xxy'],
    ['*a', 'x\\*a', (m) => edits.insertNodeBefore(m, m.body[0].id, lit('x')), 'x*a', 'xa'],
    ['^?x', 'y\\?x', (m) => edits.replaceNodeById(m, m.body[0].id, lit('y')), 'y?x', 'x'],
    ['a*??', 'a*\\?', (m) => edits.setNodeQuantifier(m, m.body[0].id, { kind: '*', lazy: false }), 'aa?', 'aa'],
    ['a\\', 'a\\\\d', (m) => edits.appendNode(m, lit('d')), 'a\\d', 'a1'],
    ['a\\', '(a\\\\)', (m) => edits.wrapInGroup(m, [m.body[0].id], 'capturing'), 'a\\', 'a'],
    ['a\\', '(?:a\\\\)+', (m) => edits.setNodeQuantifier(m, m.body[0].id, { kind: '+', lazy: false }), 'a\\a\\', 'a\\\\'],
    ['*a', '\\*+a', (m) => edits.setNodeQuantifier(m, m.body[0].id, { kind: '+', lazy: false }), '**a', 'a'],
    ['[a\\', '[b\\\\]', (m) => edits.updateCharNode(m, (m.body[0] as ClassNode).children[0].id, { value: 'b' }), '\\', ']'],
    // Where they still repeat nothing or end the text they stay as typed.
    ['*a', '*b', setValue(1, 'b'), '', ''],
    ['^?x', '^?z', setValue(2, 'z'), '', ''],
    ['id{x}', 'id{y}', setValue(2, 'y'), 'id{y}', 'idd'],
    ['a{2,x}', 'b{2,x}', setValue(0, 'b'), 'b{2,x}', 'bb'],
    ['x*ab\\', 'x+ab\\', (m) => edits.setNodeQuantifier(m, m.body[0].id, { kind: '+', lazy: false }), '', ''],
    ['x|a\\', 'y|a\\', (m) => edits.updateCharNode(m, (m.body[0] as ChoiceNode).branches[0][0].id, { value: 'y' }), '', ''],
  ];
  // Typed after a node the parser gives no quantifier, the engines read them as repeating it: written as typed.
  it.each([
    ['a]+', 'javascript'], ['x}{2}', 'javascript'], ['\\{\\w+}*', 'javascript'], ['(?=a)?b', 'javascript'], [']*x', 'javascript'],
    ['[a-z&&[^aeiou]]+', 'java'], ['[a[bc]]+', 'java'], ['[a-z&&[^aeiou]]*x', 'ruby'], ['a]+', 'python'],
  ])('%s in %s is written back as typed', (pattern, flavor) => {
    expect(generateBody(parsePattern(pattern, [], flavor))).toBe(pattern);
  });

  it.each(cases)('%s edited is written %s', (pattern, written, edit, yes, no) => {
    const m = parsePattern(pattern);
    normaliseTree(m.body);
    edit(m);
    const text = gen(m.body);
    expect(text).toBe(written);
    if (yes) expect(new RegExp(`^(?:${text})$`).test(yes)).toBe(true);
    if (no) expect(new RegExp(`^(?:${text})$`).test(no)).toBe(false);
  });
});

describe('an emptied literal', () => {
  it('keeps its quantifier to itself instead of handing it to the node before', () => {
    const m = parsePattern('a*b+');
    (m.body[1] as { value: string }).value = '';
    const text = gen(m.body);
    expect(text).toBe('a*(?:)+');
    expect(() => new RegExp(text)).not.toThrow();
    expect(new RegExp(`^${text}$`).test('aaa')).toBe(true);
    expect(gen(m.body, 'php')).not.toMatch(/\*\+/);
    (m.body[1] as { quantifier: null }).quantifier = null;
    expect(gen(m.body)).toBe('a*');
  });
});

describe('choices', () => {
  it('bare alone, grouped among siblings or with a quantifier', () => {
    const choice = () => makeChoice([[makeCharacter('literal', 'a')], [makeCharacter('literal', 'b')]]);
    expect(gen([choice()])).toBe('a|b');
    const q = choice();
    q.quantifier = { kind: '+', lazy: false };
    expect(gen([q])).toBe('(?:a|b)+');
    expect(gen([makeCharacter('literal', 'a'), makeChoice([[makeCharacter('literal', 'b')], []]), makeCharacter('literal', 'c')])).toBe('a(?:b|)c');
  });

  it('groups a choice standing alone in a conditional branch, so it cannot leak into the no branch', () => {
    const cond = makeConditional({ kind: 'groupRef', ref: 1 }, [makeChoice([[makeCharacter('literal', 'a')], [makeCharacter('literal', 'b')]])], [makeCharacter('literal', 'c')]);
    const text = gen([cond]);
    expect(text).toBe('(?(1)(?:a|b)|c)');
    const back = parsePattern(text).body[0];
    expect(back.type === 'conditional' && back.noBranch?.length).toBe(1);
  });
});

describe('other spellings', () => {
  const cases: [string, string][] = [
    ['(?i)ab', '(?i:ab)'],
    ['(?P>y)', '(?&y)'],
    ['(?R)', '(?R)'],
    ['[\\D\\h]', '[\\D\\h]'],
  ];
  it.each(cases)('%s → %s', (input, out) => {
    const m = parsePattern(input);
    normaliseTree(m.body);
    expect(generateBody(m)).toBe(out);
  });

  it('uses the typed text until the model is edited', () => {
    const m = parsePattern('a{1,1}');
    expect(patternText(m)).toBe('a{1,1}');
    expect(patternText({ ...m, originalText: null })).toBe('a{1}');
  });
});

describe('flags for the whole pattern', () => {
  // PostgreSQL takes embedded options only as a leading (?n) and has no
  // (?n:…); the others read the group the parser makes of a leading (?n).
  const cases: [string, string, string][] = [
    // pattern, flavour, written after its first literal became WARN
    ['(?n)^ERROR.*$', 'postgresql', '(?n)^WARN.*$'],
    ['(?n)^ERROR.*$', 'java', '(?n:^WARN.*$)'],
    ['(?in)ERROR|b', 'postgresql', '(?in)WARN|b'],
    ['(?i:ERROR)+', 'postgresql', '(?i:WARN)+'],
    ['^(?i)ERROR', 'postgresql', '^(?i:WARN)'],
  ];
  it.each(cases)('%s in %s is written %s', (pattern, flavor, written) => {
    const m = parsePattern(pattern, [], flavor);
    normaliseTree(m.body);
    const first = listNodeIds(m.body).find((id) => findNode(m.body, id)?.node.type === 'character')!;
    edits.updateCharNode(m, first, { value: 'WARN' });
    expect(generateBody(m)).toBe(written);
  });
});

describe('construct registry', () => {
  afterEach(() => {
    constructRegistry.clear();
    registerBuiltinHandlers();
  });

  it('refuses a second handler for a kind', () => {
    expect(() => constructRegistry.register({ id: 'x', category: 'c', label: 'l', kind: 'anchor', gen: () => ({ kind: 'native', source: '' }) }))
      .toThrow('Duplicate feature handler for kind "anchor": x');
  });

  it('asks the registry first and fails on an unsupported answer', () => {
    constructRegistry.register({ id: 'g', category: 'c', label: 'l', kind: 'group', gen: () => ({ kind: 'unsupported', error: 'no groups here' }) });
    const err = (() => {
      try {
        generateNode(makeGroup('capturing'));
      } catch (e) {
        return e;
      }
    })();
    expect(err).toBeInstanceOf(UnsupportedConstructError);
    expect((err as Error).name).toBe('UnsupportedConstructError');
    expect((err as Error).message).toBe('no groups here');
  });

  it('fails on an unknown node type', () => {
    expect(() => generateNode({ type: 'bogus', id: 'x' } as unknown as RegexNode)).toThrow('gen(): unhandled node type {"type":"bogus","id":"x"}');
  });
});
