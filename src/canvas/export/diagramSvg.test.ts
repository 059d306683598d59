import { describe, expect, it } from 'vitest';
import { parsePattern } from '../../model/parser';
import { makeCharacter } from '../../model/nodes';
import { buildDiagramSvg, quantifierLabel } from './diagramSvg';

const svgOf = (pattern: string, flags: string[] = [], dark = false) =>
  buildDiagramSvg(parsePattern(pattern).body, flags, dark);

const size = (svg: string) => {
  const m = /<svg[^>]* width="(\d+)" height="(\d+)"/.exec(svg)!;
  return { w: Number(m[1]), h: Number(m[2]) };
};

describe('diagram SVG', () => {
  it('sizes a single leaf from its label width and rounds the picture up', () => {
    const svg = svgOf('a');
    expect(size(svg)).toEqual({ w: 121, h: 70 });
    expect(svg).toContain('viewBox="0 0 121 70"');
    expect(svg).toContain('width="36.68"');
    expect(svg).toMatch(/^<svg[^>]*style="background:#ffffff"><rect width="121" height="70" fill="#ffffff"\/>/);
  });

  it('puts an optional pill under a quantified leaf and makes its box 53 high', () => {
    const svg = svgOf('a?');
    expect(size(svg).h).toBe(40 + 53);
    expect(svg).toContain('>optional</text>');
  });

  it('appends the flags as a pseudo leaf in the end-anchor colours', () => {
    const svg = svgOf('a', ['g', 'm']);
    expect(svg).toContain('>/gm</text>');
    expect(svg).toMatch(/fill="#ffffff" stroke="#999999" stroke-width="1.5"\/><text[^>]*>\/gm</);
  });

  it('dark differs only in background, dots and the top-level rail; choice rails stay grey', () => {
    const light = svgOf('x(a|b)y');
    const dark = svgOf('x(a|b)y', [], true);
    const normalised = dark
      .replaceAll('#1e1e1e', '#ffffff')
      .replaceAll('#e0e0e0', '#333333')
      .replaceAll('stroke="#666666"', 'stroke="#888888"');
    expect(normalised).toBe(light);
    expect(dark).toContain('stroke="#888888"');
  });

  it('escapes markup in labels', () => {
    const svg = buildDiagramSvg([makeCharacter('literal', '<&>"\'')], [], false);
    expect(svg).toContain('&lt;&amp;&gt;&quot;&#39;');
    expect(svg).not.toContain('<&');
  });

  it('draws an empty body as the (empty) picture and refuses what it cannot draw', () => {
    const empty = buildDiagramSvg([], [], true);
    expect(size(empty)).toEqual({ w: 120, h: 36 });
    expect(empty).toContain('>(empty)</text>');
    expect(empty).toContain('fill="#888"');
    expect(buildDiagramSvg('nope', [], false)).toBe('');
    const many = Array.from({ length: 10_001 }, () => makeCharacter('literal', 'a'));
    expect(buildDiagramSvg(many, [], false)).toBe('');
  });

  it('labels frames and quantifiers as the file format names them', () => {
    const svg = svgOf('(?<year>\\d{4})(?:x)+?(?=y)\\b');
    expect(svg).toContain('>Group &quot;year&quot;</text>');
    expect(svg).toContain('>exactly 4</text>');
    expect(svg).toContain('>1 or more (lazy)</text>');
    expect(svg).toContain('>Lookahead</text>');
    expect(svg).toContain('>Word Boundary</text>');
    expect(svg).toContain('>Digit</text>');
  });

  it.each([
    [{ kind: '?', lazy: false }, 'optional'],
    [{ kind: 'range', min: 2, lazy: false }, '2 or more'],
    [{ kind: 'range', min: 3, max: 3, lazy: false }, 'exactly 3'],
    [{ kind: 'range', min: 2, max: 5, lazy: false, possessive: true }, '2 to 5 (possessive)'],
    [{ kind: '*', lazy: true }, '0 or more (lazy)'],
  ] as const)('quantifier label %j', (q, text) => {
    expect(quantifierLabel(q)).toBe(text);
  });
});

describe('characters XML does not allow', () => {
  // Pasted text brings raw control characters into a literal; XML 1.0 has
  // no form for them, not even a character reference.
  const cases: [name: string, pattern: string, shown: string][] = [
    ['escape and form feed', 'a\x1bb\x0c', 'a\u241bb\u240c'],
    ['NUL and unit separator', '\x00\x1f', '\u2400\u241f'],
    ['vertical tab in a class', '[\x0b]', '\u240b'],
    ['U+FFFE and U+FFFF', 'x\ufffe\uffff', 'x\ufffd\ufffd'],
    ['half a surrogate pair', 'x\ud800y', 'x\ufffdy'],
  ];
  it.each(cases)('%s: the file parses as XML and shows a stand-in', (_name, pattern, shown) => {
    const svg = svgOf(pattern);
    const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
    expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
    const texts = [...doc.getElementsByTagName('text')].map((t) => t.textContent);
    expect(texts.some((t) => t?.includes(shown))).toBe(true);
  });

  it('keeps an astral character whole', () => {
    expect(svgOf('x😀')).toContain('>x😀</text>');
  });
});
