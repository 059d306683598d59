import { expandTemplate, matchCompact, replaceInPage } from './inPage';
import { compactRows, rowsToArray } from './matchRows';

const matchInPage = (pattern: string, flags: string[], text: string) => rowsToArray(compactRows(matchCompact(pattern, flags, text), text));
const at = (pattern: string, flags: string[], text: string) => matchInPage(pattern, flags, text).map((m) => [m.index, m.match]);

describe('matching in the page', () => {
  const cases: [string, string, string[], string, [number, string][]][] = [
    ['empty matches around a run', 'a*', [], 'baa', [[0, ''], [1, 'aa'], [3, '']]],
    ['u steps over a whole code point', 'x*', ['u'], '😀', [[0, ''], [2, '']]],
    ['without u it steps one code unit', 'x*', [], '😀', [[0, ''], [1, ''], [2, '']]],
    ['g is added when missing', 'o', ['i'], 'fOo', [[1, 'O'], [2, 'o']]],
    ['an invalid pattern gives nothing', '(', [], 'abc', []],
    ['an empty text gives nothing', 'a', [], '', []],
  ];
  it.each(cases)('%s', (_name, pattern, flags, text, expected) => {
    expect(at(pattern, flags, text)).toEqual(expected);
  });

  it('reports groups, with a non-participating capture as empty text', () => {
    expect(matchInPage('(?<y>\\d+)(x)?', ['g'], 'a12')).toEqual([{ match: '12', index: 1, groups: { y: '12' }, captures: ['12', ''] }]);
  });

  it('stops at 10,000 matches and replaces only those', () => {
    const text = 'a'.repeat(10_001);
    expect(matchInPage('a', [], text)).toHaveLength(10_000);
    const r = replaceInPage('a', [], text, 'b');
    expect(r.count).toBe(10_000);
    expect(r.result).toBe('b'.repeat(10_000) + 'a');
  });
});

describe('capture positions when the d flag finds less', () => {
  // This WebKit's JavaScriptCore misses some u-mode matches after a
  // back-reference, more of them with d than without; a RegExp that finds
  // nothing with d, or something else, stands in for it.
  function withIndicesGiving(answer: (found: RegExpExecArray | null) => RegExpExecArray | null) {
    class Partial extends RegExp {
      exec(text: string): RegExpExecArray | null {
        const found = super.exec(text);
        return this.hasIndices ? answer(found) : found;
      }
    }
    vi.stubGlobal('RegExp', Partial);
  }
  afterEach(() => vi.unstubAllGlobals());

  it('lists the matches the pattern has, with their groups’ texts, when d finds none', () => {
    withIndicesGiving(() => null);
    expect(matchInPage('<(\\w+)>.*?</\\1>|(?<e>é)', ['g', 'u'], '<b>fête</b> é')).toEqual([
      { match: '<b>fête</b>', index: 0, groups: { e: '' }, captures: ['b', ''] },
      { match: 'é', index: 12, groups: { e: 'é' }, captures: ['', 'é'] },
    ]);
  });

  it('takes no spans from a d run that found another match', () => {
    // A record one place further on, whose spans are all empty.
    withIndicesGiving((found) => found && Object.assign(found, { index: found.index + 1, indices: found.indices!.map(() => [0, 0]) }));
    expect(matchInPage('(x)|(z)', ['g'], 'x z').map((m) => m.captures)).toEqual([['x', ''], ['', 'z']]);
  });
});

describe('replacing in the page', () => {
  it('replaces every match and records the difference', () => {
    expect(replaceInPage('a*', [], 'baa', '-')).toEqual({
      result: '-b--',
      count: 3,
      diff: [
        { type: 'delete', text: '' }, { type: 'insert', text: '-' }, { type: 'keep', text: 'b' },
        { type: 'delete', text: 'aa' }, { type: 'insert', text: '-' }, { type: 'delete', text: '' }, { type: 'insert', text: '-' },
      ],
    });
  });

  it.each([
    ['empty template', 'a', ''],
    ['invalid pattern', '(', 'x'],
  ])('leaves the text unchanged for an %s', (_name, pattern, template) => {
    expect(replaceInPage(pattern, [], 'abc', template)).toEqual({ result: 'abc', count: 0, diff: [] });
  });

  const twelve = Array.from({ length: 12 }, (_, i) => `g${i + 1}`);
  const five = ['A', 'B', 'C', 'D', 'E'];
  const m = (captures: (string | undefined)[], groups?: Record<string, string>) => ({ match: 'WHOLE', index: 2, captures, groups });
  const cases: [string, string, ReturnType<typeof m>, string][] = [
    ['$0 is the whole match', '$0', m(['a']), 'WHOLE'],
    ['$<y> without named groups is empty', '[$<y>]', m(['a']), '[]'],
    ['$9 with two groups stays', '$9', m(['a', 'b']), '$9'],
    ['$10 with twelve groups is group 10', '$10', m(twelve), 'g10'],
    ['$10 with five groups is group 1 then 0', '$10', m(five), 'A0'],
    ['a non-participating group expands to nothing', '<$1>', m([undefined]), '<>'],
    ['named group', '$<y>!', m(['a'], { y: 'Y' }), 'Y!'],
    ['unclosed name keeps the dollar', '$<y', m(['a'], { y: 'Y' }), '$<y'],
    ['around the match', "$`|$'", m([]), "ab|HIJ"],
    ['dollar escapes and a trailing dollar', '$$x$', m([]), '$x$'],
  ];
  it.each(cases)('%s', (_name, template, match, expected) => {
    expect(expandTemplate(template, match, 'abWHOLEHIJ')).toBe(expected);
  });
});
