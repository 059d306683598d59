import { IN_PAGE_MATCH_LIMIT, matchCompact, type InPageMatch, type Segment } from './inPage';
import { compactRows, listRows, matchesWithin, rowsToArray, segmentsWithin, type MatchRows } from './matchRows';
import { blockStarts, cutIntoBlocks } from '../panels/test/windowing';

/**
 * What the page showed when every match was an object made as it was found:
 * the plain exec loop, kept here as the measure of the offsets route.
 */
function objectsFound(pattern: string, flags: string[], text: string): InPageMatch[] {
  if (pattern === '' || text === '') return [];
  let re: RegExp;
  try {
    re = new RegExp(pattern, flags.includes('g') ? flags.join('') : flags.join('') + 'g');
  } catch {
    return [];
  }
  const out: InPageMatch[] = [];
  const unicode = re.unicode || (re as RegExp & { unicodeSets?: boolean }).unicodeSets === true;
  for (let m = re.exec(text); m !== null && out.length < IN_PAGE_MATCH_LIMIT; m = re.exec(text)) {
    const groups: Record<string, string> = {};
    if (m.groups) for (const [name, value] of Object.entries(m.groups)) groups[name] = value ?? '';
    out.push({ match: m[0], index: m.index, groups, captures: m.slice(1).map((c) => c ?? '') });
    if (m[0] === '') re.lastIndex = m.index + (unicode && (text.codePointAt(m.index) ?? 0) > 0xffff ? 2 : 1);
    if (re.lastIndex > text.length) break;
  }
  return out;
}

/** The rows the page shows, after the trip a worker's reply takes (a structured clone that hands the buffer over). */
function rowsFound(pattern: string, flags: string[], text: string): MatchRows {
  const compact = matchCompact(pattern, flags, text);
  return compactRows(structuredClone(compact, { transfer: [compact.offsets.buffer as ArrayBuffer] }), text);
}

/** Every accessor of the rows must tell the same as the match objects. */
function expectConsistent(rows: MatchRows) {
  for (let i = 0; i < rows.length; i++) {
    const m = rows.at(i);
    expect(rows.at(i)).toBe(m);
    expect([rows.start(i), rows.end(i), rows.captureCount(i), rows.textLength(i)]).toEqual([
      m.index, m.index + m.match.length, m.captures.length, m.captures.join('').length + m.match.length,
    ]);
  }
}

describe('matches as offsets', () => {
  const cases: [string, string, string[], string][] = [
    ['d already on', '(a)(b)?', ['d'], 'a ab'],
    ['g already on', 'o', ['g'], 'foo'],
    ['i', 'é', ['i'], 'É é'],
    ['m anchors at lines', '^\\w', ['m'], 'ab\ncd\n'],
    ['s lets the dot take line feeds', 'a.b', ['s'], 'a\nb'],
    ['u steps over a code point after an empty match', 'x*', ['u'], 'a😀b'],
    ['without u an empty match splits a surrogate pair', 'x*', [], '😀'],
    ['v with a set difference', '[\\p{L}--[a-z]]', ['v'], 'aBç😀'],
    ['y stops at the first gap', 'a', ['y'], 'aab a'],
    ['named groups, one not taking part', '(?<y>\\d{4})(?:-(?<m>\\d\\d))?', [], '2024-01 1999'],
    ['a capture inside a repeat keeps its last turn', '(?:(\\w)\\.)+', [], 'a.b.c. x.'],
    ['empty matches around runs', 'a*', [], 'baa'],
    ['an empty capture is not a missing one', '(a*)b', [], 'b ab'],
    ['surrogate pairs matched by a class in u mode', '[😀-😂]+', ['u'], 'x😀😁y😂'],
    ['a lookbehind group', '(?<=(\\$))\\d+', [], '$12 and $3'],
    ['no groups at all', '\\d', [], 'a1b22'],
    ['a group the first match leaves out still counts', '(x)|y', [], 'y x'],
    ['no match', 'z', [], 'abc'],
    ['an invalid pattern', '(', [], 'abc'],
    ['clashing flags', 'a', ['u', 'v'], 'a'],
    ['an empty text', 'a*', [], ''],
  ];
  it.each(cases)('%s', (_name, pattern, flags, text) => {
    const rows = rowsFound(pattern, flags, text);
    expect(rowsToArray(rows)).toEqual(objectsFound(pattern, flags, text));
    expectConsistent(rows);
  });

  it('keeps the 10,000-match limit, with or without groups', () => {
    const text = 'ab'.repeat(IN_PAGE_MATCH_LIMIT + 1);
    for (const pattern of ['(a)(?<b>b)', 'ab', 'x*']) {
      const rows = rowsFound(pattern, [], text);
      expect(rows.length).toBe(IN_PAGE_MATCH_LIMIT);
      expect(rows.at(rows.length - 1)).toEqual(objectsFound(pattern, [], text).at(-1));
    }
  });

  it('reads objects a native reply brought the same way', () => {
    const list: InPageMatch[] = [
      { match: 'ab', index: 1, groups: { x: 'a' }, captures: ['a', ''] },
      { match: '', index: 5, groups: {}, captures: [] },
    ];
    const rows = listRows(list);
    expect(rowsToArray(rows)).toEqual(list);
    expectConsistent(rows);
  });
});

/** The whole text's segments as the highlights drew them before they were made per block. */
function wholeSegments(text: string, matches: readonly { match: string; index: number }[]): Segment[] {
  if (matches.length === 0) return [{ text, isMatch: false, startOffset: 0 }];
  const segments: Segment[] = [];
  let cursor = 0;
  matches.forEach((m, matchIndex) => {
    if (m.index > cursor) segments.push({ text: text.slice(cursor, m.index), isMatch: false, startOffset: cursor });
    segments.push({ text: m.match, isMatch: true, startOffset: m.index, matchIndex });
    cursor = Math.max(cursor, m.index + m.match.length);
  });
  if (cursor < text.length) segments.push({ text: text.slice(cursor), isMatch: false, startOffset: cursor });
  return segments;
}

const shown = (pieces: readonly Segment[]) => pieces.map((p) => (p.isMatch ? `[${p.matchIndex}:${p.text}]` : p.text)).join('');

/** Each block's segments, made from its own matches only. */
function perBlock(text: string, rows: MatchRows, starts: readonly number[]): Segment[][] {
  return starts.map((from, b) => {
    const last = b === starts.length - 1;
    return segmentsWithin(text, rows, from, last ? text.length : starts[b + 1], last);
  });
}

describe('highlight segments of one block', () => {
  const list = (...m: [number, string][]) => listRows(m.map(([index, match]) => ({ match, index, groups: {}, captures: [] })));

  it.each([
    ['a match that crosses block edges keeps its number in every part', 'ab\ncd\nef', list([1, 'b\ncd\ne']), [0, 3, 6], ['a[0:b\n]', '[0:cd\n]', '[0:e]f']],
    ['an empty match goes to the block it starts, one at the very end to the last', 'ab\ncd', list([0, ''], [3, ''], [5, '']), [0, 3], ['[0:]ab\n', '[1:]cd[2:]']],
    ['a block between two matches holds plain text only', 'a\nbb\nc', list([0, 'a'], [5, 'c']), [0, 2, 5], ['[0:a]\n', 'bb\n', '[1:c]']],
    ['a match ending at a block edge stays in the block before', 'ab\ncd', list([0, 'ab\n'], [3, '']), [0, 3], ['[0:ab\n]', '[1:]cd']],
    ['CR LF and a surrogate pair stay whole', 'x😀y\r\nzz', list([1, '😀y\r\nz']), [0, 6], ['x[0:😀y\r\n]', '[0:z]z']],
    ['no matches', 'ab\ncd', list(), [0, 3], ['ab\n', 'cd']],
    ['an empty text', '', list(), [0], ['']],
  ])('%s', (_name, text, rows, starts, expected) => {
    expect(perBlock(text, rows, starts).map(shown)).toEqual(expected);
  });

  it('equals the whole text cut into blocks, for matches the page finds', () => {
    const lines = Array.from({ length: 120 }, (_, i) => (i % 7 === 0 ? '' : `w${i} ${'😀'.repeat(i % 3)}x${i % 5}`));
    for (const eol of ['\n', '\r\n']) {
      const sample = lines.join(eol);
      for (const [pattern, flags] of [['\\w+', []], ['x*', ['u']], ['$', ['m']], ['\\d\\s*w', []], ['😀+|^', ['mu']]] as [string, string[]][]) {
        const rows = rowsFound(pattern, flags, sample);
        const starts = blockStarts(sample, 3, 40);
        const whole = wholeSegments(sample, rowsToArray(rows));
        expect(perBlock(sample, rows, starts)).toEqual(cutIntoBlocks(whole, starts).map((b) => b.pieces));
        for (let b = 0; b < starts.length; b++) {
          const to = b + 1 < starts.length ? starts[b + 1] : sample.length;
          const inBlock = rowsToArray(rows).filter((m) => m.index + m.match.length >= starts[b] && m.index + m.match.length < to).length;
          expect(matchesWithin(rows, starts[b], to)).toBe(inBlock);
        }
      }
    }
  });
});
