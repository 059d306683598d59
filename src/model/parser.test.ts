import { describe, expect, it } from 'vitest';
import { FLAVOR_ORDER } from './flavors';
import { generateBody } from './generator';
import { normaliseTree } from './normalise';
import { parsePattern } from './parser';
import { shapeOf } from './shape';
import { listNodeIds, walkNodes } from './tree';

function parse(text: string, flavor = 'javascript', flags: string[] = []) {
  const m = parsePattern(text, flags, flavor);
  normaliseTree(m.body);
  return m;
}

// [pattern, flavour, generated text ('=' for the pattern itself), tree shape]
// An optional fifth column is the shape read back from the generated text
// where that text is spelt differently.
const ROUND_TRIPS: [string, string, string, string, string?][] = [
  ['abc+', 'javascript', '=', "'ab' 'c'+"],
  ['a\\.+', 'typescript', '=', "'a' '\\.'+"],
  ['a\\\\+', 'javascript', '=', "'a' '\\\\'+"],
  ['\\.+', 'python', '=', "'\\.'+"],
  ['x{2,}?y{,3}+z{3}', 'java', 'x{2,}?y{0,3}+z{3}', "'x'{2,}? 'y'{0,3}+ 'z'{3}"],
  ['a*?b+?c??', 'csharp', '=', "'a'*? 'b'+? 'c'??"],
  ['\\d+\\W*\\s?', 'php', '=', '\\d+ \\!w* \\s?'],
  ['^\\bfoo\\B$', 'go', '=', "@start @wordBoundary 'foo' @nonWordBoundary @end"],
  ['\\A\\Z\\z\\G\\K', 'perl', '=', '@startOfString @endOfString @endOfStringOnly @matchStart @matchReset'],
  ['\\x41\\u00e9\\u{1F600}\\cA\\t\\0', 'rust', '=', '\\x41 \\u00e9 \\u{1F600} \\cA \\t \\0'],
  ['\\x{2,5}', 'javascript', '=', "'\\x'{2,5}"],
  ['\\x{263A}+[\\x{1F600}-\\x{1F64F}]', 'php', '=', '\\x{263A}+ [\\x{1F600},\'-\',\\x{1F64F}]'],
  ['\\R\\X', 'ruby', '=', '\\R \\X'],
  ['.+', 'swift', '=', '.+'],
  ['((a)(b))', 'kotlin', '=', "cap1(cap2('a') cap3('b'))"],
  ['(?:x)(?>y)', 'scala', '=', "nc('x') atomic('y')"],
  ['(?<y>\\d+)-(\\d+)', 'javascript', '=', "named1:y(\\d+) '-' cap2(\\d+)"],
  ['(?<y>\\d+)-(\\d+)', 'python', '(?P<y>\\d+)-(\\d+)', "named1:y(\\d+) '-' cap2(\\d+)"],
  ['(?P<y>a)(?P=y)(?&y)(?1)(?R)', 'python', '=', "named1:y('a') ref(y) call(y) call(1) call(0)"],
  ['(?P<y>a)(?P=y)', 'javascript', '(?<y>a)\\k<y>', "named1:y('a') ref(y)"],
  ["(?'y'a)\\k'y'", 'csharp', '(?<y>a)\\k<y>', "named1:y('a') ref(y)"],
  ['(?<y>a)\\k{y}', 'go', '(?P<y>a)\\k<y>', "named1:y('a') ref(y)"],
  ['(?<y>a)\\k<y>', 'rust', '(?P<y>a)\\k<y>', "named1:y('a') ref(y)"],
  ['(?P<y>a)(?P>y)', 'php', '(?<y>a)(?&y)', "named1:y('a') call(y)"],
  ['(a)\\1\\10', 'perl', '=', "cap1('a') ref(1) ref(10)"],
  ['\\Qa.b\\E', 'java', '=', "Q'a\\.b'"],
  ['\\Qa.b\\E', 'javascript', 'a\\.b', "Q'a\\.b'"],
  ['x\\Qa.b\\E', 'java', 'xa\\.b', "'xa\\.b'"],
  // A quantifier after \Q…\E repeats its last character only.
  ['\\Q(x)\\E+', 'ruby', '\\Q(x\\E\\Q)\\E+', "Q'\\(x' Q'\\)'+"],
  ['\\Qa.b\\E+', 'java', '\\Qa.\\E\\Qb\\E+', "Q'a\\.' Q'b'+"],
  ['x\\Qa.b\\E{2}', 'perl', 'xa\\.\\Qb\\E{2}', "'xa\\.' Q'b'{2}"],
  ['\\Q.\\E+', 'groovy', '=', "Q'\\.'+"],
  ['[a-z0-9_]', 'clojure', '=', "[a-z,0-9,'_']"],
  ['[^\\d\\D.]+', 'elixir', '=', "[^\\d,\\!D,'.']+"],
  ['[]a]', 'mysql', '=', "[']','a']"],
  ['[[:alpha:][:^digit:]]', 'postgresql', '=', '[:alpha:,:^digit:]'],
  ['[\\p{Lu}\\P{Greek}]', 'r', '=', '[p{General_Category=Lu},p{!Script=Greek}]'],
  ['[a-z&&[^aeiou]]', 'java', '=', "[a-z,'&','&','[','^','a','e','i','o','u'] ']'"],
  ['[a-z-[aeiou]]', 'csharp', '=', "[a-z,'-','[','a','e','i','o','u',']']"],
  ['[\\x41\\u00e9\\cA\\x\\012]', 'dart', '=', '[\\x41,\\u00e9,\\cA,\\x,\\012]'],
  // Octal escapes: \0 takes up to two more octal digits; the range's ends
  // are escapes, which a range node cannot hold, so it reads as three members.
  ['\\012a\\07\\0128', 'python', '=', "\\012 'a' \\07 \\012 '8'"],
  ['[^\\000-\\037]+', 'perl', '=', "[^\\000,'-',\\037]+"],
  ['[😀-😂x]', 'javascript', '=', "[😀-😂,'x']"],
  ['\\p{sc=Greek}+', 'javascript', '\\p{Script=Greek}+', 'p{Script=Greek}+'],
  ['\\p{Greek}', 'csharp', '\\p{IsGreek}', 'p{Script=Greek}'],
  ['\\p{IsGreek}', 'python', '\\p{Greek}', 'p{Script=Greek}'],
  ['\\p{L}\\p{Alphabetic}', 'kotlin', '=', 'p{General_Category=L} p{?=Alphabetic}'],
  ['(?=a)(?!b)(?<=c)(?<!d)', 'javascript', '=', "la('a') !la('b') lb('c') !lb('d')"],
  ['(?(1)a|b)', 'perl', '=', "if(1; 'a'; 'b')"],
  ['(?(<n>)a)', 'php', '=', "if(n; 'a')"],
  ['(?(n)a|)', 'php', '=', "if(n:bare; 'a'; )"],
  ['(?(?=x)a|b)', 'perl', '=', "if(la('x'); 'a'; 'b')"],
  ['(?(R)a|b)(?(R2)c)(?(R&z)d)', 'php', '=', "if(R; 'a'; 'b') if(R2; 'c') if(Rz; 'd')"],
  ['(?(1)(?P<x>a)|b)', 'python', '=', "if(1; named1:x('a'); 'b')"],
  ['(?|(a)|(b))', 'perl', '=', "branchReset(alt(cap1('a') | cap2('b')))"],
  ['(?<-open>x)', 'csharp', '=', "bal:open('x')"],
  ["(?'-open'x)", 'csharp', '(?<-open>x)', "bal:open('x')"],
  ['(?~abc)', 'ruby', '=', "absent('abc')"],
  ['(?i)ab|c', 'java', '(?i:ab|c)', "nc[i](alt('ab' | 'c'))"],
  ['a(?i)b|c', 'perl', 'a(?i:b)|(?i:c)', "alt('a' nc[i]('b') | nc[i]('c'))"],
  ['(?i-s:a)+', 'java', '=', "nc[i-s]('a')+"],
  ['(?-i)a', 'java', '(?-i:a)', "nc[-i]('a')"],
  ['a|b', 'go', '=', "alt('a' | 'b')"],
  ['(?:a|b)+', 'rust', '=', "nc(alt('a' | 'b'))+"],
  ['a(b|)c', 'shell', '=', "'a' cap1(alt('b' | )) 'c'"],
  ['(?#comment)a', 'perl', 'a', "'a'"],
  ['a)b', 'javascript', 'a', "'a'"],
  ['(a', 'javascript', '(a)', "cap1('a')"],
  ['[a', 'javascript', '[a]', "['a']"],
  ['*a', 'javascript', '=', "'*' 'a'"],
  ['a{2,x}', 'javascript', '=', "'a' '{' '2,x' '}'"],
  ['a{,}', 'javascript', 'a{0,}', "'a'{0,}"],
  ['(?Zy)', 'javascript', '(?:Zy)', "nc('Zy')"],
  ['\\k\\p\\qz', 'javascript', '=', "'\\k' '\\p' '\\qz'"],
  ['ab\\', 'javascript', '=', "'ab\\'"],
  ['(?ix)a b # letters\n c', 'python', '(?i:abc)', "nc[i]('abc')"],
  ['a b c #abc', 'javascript', 'abc', "'abc'"],
  ['[ a]  b', 'javascript', '=', "[' ','a'] '  b'"],
];

const QUOTING = new Set(['java', 'csharp', 'perl', 'php', 'ruby', 'scala', 'kotlin', 'groovy', 'clojure']);

describe('parse then generate', () => {
  it('covers every flavour', () => {
    const seen = new Set(ROUND_TRIPS.map((r) => r[1]));
    expect(FLAVOR_ORDER.filter((f) => !seen.has(f))).toEqual([]);
  });

  it.each(ROUND_TRIPS)('%s (%s)', (pattern, flavor, text, shape, reread) => {
    const m = parse(pattern, flavor);
    expect(shapeOf(m.body)).toBe(shape);
    expect(generateBody(m)).toBe(text === '=' ? pattern : text);
    expect(m.originalText).toBe(pattern);
    expect(m.flavor).toBe(flavor);
    const ids = listNodeIds(m.body);
    expect(new Set(ids).size).toBe(ids.length);
    // The regenerated text reads back as the same tree.
    // (Flavours without \\Q…\\E read the escaped text back as a plain literal.)
    expect(shapeOf(parse(generateBody(m), flavor).body)).toBe(reread ?? (QUOTING.has(flavor) ? shape : shape.replace(/Q'/g, "'")));
  });
});

describe('parser facts', () => {
  it('records source slices, quantifier included', () => {
    const m = parse('ab(c)+[x]?\\d{2}');
    expect(m.body.map((n) => n.originalText)).toEqual(['ab', '(c)+', '[x]?', '\\d{2}']);
  });

  it('gives a stray character no source slice and an inline flag group none', () => {
    const m = parse('*(?i)a');
    expect(m.body[0].originalText).toBeNull();
    expect(m.body[1].originalText).toBeNull();
    expect(m.body[1].quantifier).toBeNull();
  });

  it('counts every unclosed construct', () => {
    expect(parse('((a[b').unclosedCount).toBe(3);
    expect(parse('(a)[b]').unclosedCount).toBe(0);
  });

  it('keeps flags as given and unfiltered', () => {
    expect(parsePattern('a', ['g', 'Q'], 'swift').flags).toEqual(['g', 'Q']);
  });

  it.each([
    ['reaches across the later alternatives', 'x|a(?i)b|c', "alt('x' | 'a' nc[i]('b') | nc[i]('c'))", 'x|a(?i:b)|(?i:c)'],
    ['nests with a later one', 'a(?i)b(?-i)c|d|e', "alt('a' nc[i]('b' nc[-i]('c')) | nc[i](nc[-i]('d')) | nc[i](nc[-i]('e')))",
      'a(?i:b(?-i:c))|(?i:(?-i:d))|(?i:(?-i:e))'],
    ['stops at the end of its group', '(a(?i)b|c)|d', "alt(cap1(alt('a' nc[i]('b') | nc[i]('c'))) | 'd')", '(a(?i:b)|(?i:c))|d'],
  ])('an inline flag group in the middle of a branch %s', (_name, text, shape, generated) => {
    const m = parse(text);
    expect(shapeOf(m.body)).toBe(shape);
    expect(generateBody(m)).toBe(generated);
  });

  it('lets a conditional branch keep a leading inline flag group to itself', () => {
    expect(shapeOf(parse('(?(1)(?i)a|b)').body)).toBe("if(1; nc[i]('a'); 'b')");
  });

  it('reads a failed condition as an ordinary group', () => {
    expect(shapeOf(parse('(?(1x)').body)).toBe("nc(cap1('1x'))");
  });

  it('verbose stripping keeps classes and escaped spaces', () => {
    expect(generateBody(parse('a\\ b [ x] # note', 'javascript', ['x']))).toBe('a\\ b[ x]');
  });

  it.each([
    ['(?x)a b # note\n  c', 'abc'],
    // A leading group's other flags stay with the pattern.
    ['(?xs)a .', '(?s:a.)'],
  ])('a leading inline x makes %j verbose', (text, written) => {
    expect(generateBody(parse(text, 'python'))).toBe(written);
  });
});

describe('limits', () => {
  it('parses 100,000 characters and refuses 100,001', () => {
    expect(() => parsePattern('a'.repeat(100000))).not.toThrow();
    expect(() => parsePattern('a'.repeat(100001))).toThrow('Pattern too large (100001 chars, limit 100000)');
  });

  it('parses 1,000 nested groups and refuses 1,001', () => {
    const nest = (n: number) => '('.repeat(n) + 'a' + ')'.repeat(n);
    const m = parse(nest(1000));
    expect(generateBody(m)).toBe(nest(1000));
    let deepest = 0;
    walkNodes(m.body, (n) => {
      if (n.type === 'group') deepest = Math.max(deepest, n.index);
    });
    expect(deepest).toBe(1000);
    expect(() => parsePattern(nest(1001))).toThrow('Pattern nesting too deep (>1000 levels)');
    expect(() => parsePattern('('.repeat(1000) + '[a')).toThrow('Pattern nesting too deep (>1000 levels)');
  });

  it('stays linear on many unclosed braces', () => {
    const t0 = performance.now();
    parsePattern('a{1'.repeat(30000));
    expect(performance.now() - t0).toBeLessThan(2000);
  });
});
