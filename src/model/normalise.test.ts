import { describe, expect, it } from 'vitest';
import { makeCharacter, makeClass } from './nodes';
import { normaliseTree } from './normalise';
import { parsePattern } from './parser';
import { shapeOf } from './shape';
import { clearOriginalText, findNode, walkNodes } from './tree';
import { classifyUnicodeProperty, KNOWN_SCRIPTS } from './unicodeProperty';

const parse = (t: string) => normaliseTree(parsePattern(t).body);

describe('normalisation', () => {
  it('splits class literals to single code points', () => {
    const body = parsePattern('[a-z&&[^aeiou]]').body;
    expect(body[0].type === 'class' && body[0].children.length).toBe(2);
    normaliseTree(body);
    expect(body[0].type === 'class' && body[0].children.length).toBe(10);
  });

  it('keeps a single astral class member and its id from one normalisation to the next', () => {
    const cls = makeClass([makeCharacter('literal', '😀'), makeCharacter('literal', 'ab')]);
    const body = [cls];
    normaliseTree(body);
    const ids = cls.children.map((c) => c.id);
    expect(cls.children.map((c) => (c.type === 'character' ? c.value : ''))).toEqual(['😀', 'a', 'b']);
    normaliseTree(body);
    expect(cls.children.map((c) => c.id)).toEqual(ids);
  });

  it.each([
    ['((a)(b))', "cap1(cap2('a') cap3('b'))"],
    ['(?|(a)|(b))', "branchReset(alt(cap1('a') | cap2('b')))"],
    ['(?<y>\\d+)-(\\d+)', "named1:y(\\d+) '-' cap2(\\d+)"],
    ['(?:x)(?>y)', "nc('x') atomic('y')"],
    // A group in the condition is written, and numbered by the engines, first.
    ['(?(?=(a))(b)|(c))', "if(la(cap1('a')); cap2('b'); cap3('c'))"],
  ])('numbers groups in %s', (text, shape) => expect(shapeOf(parse(text))).toBe(shape));
});

describe('lookups', () => {
  it('finds a node inside a lookaround condition and clears source text up to the root', () => {
    const body = parse('(?(?=a)b|c)');
    let aId = '';
    walkNodes(body, (n) => {
      if (n.type === 'character' && n.value === 'a') aId = n.id;
    });
    const loc = findNode(body, aId);
    expect(loc?.parent?.type).toBe('lookaround');
    const cond = body[0];
    if (cond.type !== 'conditional' || cond.condition.kind !== 'lookaround') throw new Error('shape');
    cond.condition.node.originalText = '(?=a)';
    clearOriginalText(body, aId);
    expect(loc?.node.originalText).toBeNull();
    expect(cond.condition.node.originalText).toBeNull();
    expect(cond.originalText).toBeNull();
  });
});

describe('classifyUnicodeProperty', () => {
  it.each([
    ['Greek', 'Script', 'Greek'],
    ['IsGreek', 'Script', 'Greek'],
    ['sc=Greek', 'Script', 'Greek'],
    ['Script=Greek', 'Script', 'Greek'],
    ['Lu', 'General_Category', 'Lu'],
    ['scx=Latn', 'Script_Extensions', 'Latn'],
    ['blk=Basic_Latin', 'Block', 'Basic_Latin'],
    ['Foo=Bar', 'Foo', 'Bar'],
    ['Latn', null, null],
    ['IsLu', null, null],
    ['Alphabetic', null, null],
    ['LC', null, null],
    ['Kawi', null, null],
    ['greek', null, null],
  ])('%s', (text, property, value) => expect(classifyUnicodeProperty(text)).toEqual({ property, value }));

  it('knows 169 scripts, each one the page engine accepts', () => {
    expect(KNOWN_SCRIPTS.size).toBe(169);
    for (const s of KNOWN_SCRIPTS) expect(() => new RegExp(`\\p{Script=${s}}`, 'u'), s).not.toThrow();
  });
});
