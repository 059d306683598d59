import fc from 'fast-check';
import { listRows, segmentsWithin } from '../../model/matchRows';
import { applyBlockChange, blockStarts, cutIntoBlocks, editBlocks, itemOffsets, TextLayout, totalHeight, visibleRange, wrappedLines } from './windowing';

describe('the items a viewport meets', () => {
  // Ten items of 10 px with a gap of 2: item i spans [12i, 12i + 10).
  const offsets = itemOffsets(10, () => 10, 2);

  it('lays items one under the other with the gap between neighbours only', () => {
    expect([...offsets.slice(0, 3)]).toEqual([0, 12, 24]);
    expect(totalHeight(offsets, 2)).toBe(118);
    expect(totalHeight(itemOffsets(0, () => 10, 2), 2)).toBe(0);
  });

  it.each([
    ['the top of the list', 0, 30, 0, { start: 0, end: 3 }],
    ['a band inside the list', 30, 20, 0, { start: 2, end: 5 }],
    ['a band that ends on an item edge leaves the next item out', 12, 12, 0, { start: 1, end: 2 }],
    ['overscan on both sides', 36, 12, 12, { start: 2, end: 5 }],
    ['a band past the end still shows the last item', 500, 40, 0, { start: 9, end: 10 }],
    ['a band above the start shows the first item', -100, 10, 0, { start: 0, end: 1 }],
    ['a viewport of no height shows the item it stands on', 50, 0, 0, { start: 4, end: 5 }],
  ])('%s', (_name, top, height, overscan, range) => {
    expect(visibleRange(offsets, top, height, overscan)).toEqual(range);
  });

  it('an empty list has nothing to show', () => {
    expect(visibleRange(itemOffsets(0, () => 10, 0), 0, 100, 50)).toEqual({ start: 0, end: 0 });
  });
});

describe('cutting a text into blocks', () => {
  const pieces = (text: string, starts: number[]) => {
    const ends = [...starts.slice(1), text.length];
    return starts.map((s, i) => text.slice(s, ends[i]));
  };

  it.each([
    ['lines by the block', 'a\nb\nc\nd\ne', 2, 100, ['a\nb\n', 'c\nd\n', 'e']],
    ['CR LF is one line break and stays whole', 'a\r\nb\r\nc', 1, 100, ['a\r\n', 'b\r\n', 'c']],
    ['a lone CR ends a line too', 'a\rb\rc', 2, 100, ['a\rb\r', 'c']],
    ['a final line break opens no empty block', 'a\nb\n', 1, 100, ['a\n', 'b\n']],
    ['empty lines count', '\n\n\nx', 2, 100, ['\n\n', '\nx']],
    ['a long line is cut after its last blank before the limit', 'aaa bbb ccc', 10, 8, ['aaa bbb ', 'ccc']],
    ['a block that grows too long ends at its last line break', 'ab\ncdefgh', 10, 6, ['ab\n', 'cdefgh']],
    ['a line without blanks is cut at the limit', 'abcdefghij', 10, 4, ['abcd', 'efgh', 'ij']],
    ['a cut never parts a surrogate pair', 'abc😀def', 10, 4, ['abc', '😀de', 'f']],
    ['a cut never parts a letter from its combining accent', 'abce\u0301fgh', 10, 4, ['abc', 'e\u0301fg', 'h']],
    ['an empty text is one empty block', '', 2, 4, ['']],
  ])('%s', (_name, text, lines, chars, expected) => {
    expect(pieces(text, blockStarts(text, lines, chars))).toEqual(expected);
  });

  it('keeps every code unit once, and never cuts inside CR LF, a surrogate pair or a letter with its accent', () => {
    const unit = fc.constantFrom('a', ' ', '\n', '\r', '\r\n', '😀', 'é', 'e\u0301');
    fc.assert(
      fc.property(fc.array(unit, { maxLength: 80 }), fc.integer({ min: 1, max: 5 }), fc.integer({ min: 2, max: 9 }), (units, lines, chars) => {
        const text = units.join('');
        const starts = blockStarts(text, lines, chars);
        expect(pieces(text, starts).join('')).toBe(text);
        for (const s of starts.slice(1)) {
          expect(s).toBeGreaterThan(0);
          expect(text[s - 1] === '\r' && text[s] === '\n').toBe(false);
          expect(/[\uDC00-\uDFFF]/.test(text[s])).toBe(false);
          expect(text[s]).not.toBe('\u0301');
        }
      }),
    );
  });
});

describe('cutting a text without CR a line at a time', () => {
  it('finds the blocks the walk over every code unit finds', () => {
    // An edit that inserts the whole text into an empty one walks it a code unit at a time.
    const walked = (text: string, lines: number, chars: number) => applyBlockChange([0], editBlocks([0], text, 0, 0, text.length, lines, chars));
    const unit = fc.constantFrom('a', 'bb ', ' ', '\n', '\n\n', '😀', 'é', 'x'.repeat(11));
    fc.assert(
      fc.property(fc.array(unit, { maxLength: 120 }), fc.integer({ min: 1, max: 5 }), fc.integer({ min: 2, max: 12 }), (units, lines, chars) => {
        const text = units.join('');
        expect(blockStarts(text, lines, chars)).toEqual(walked(text, lines, chars));
      }),
      { numRuns: 2000 },
    );
  });
});

describe('the blocks of a text after one edit', () => {
  it('are the blocks of the edited text, found again from the old ones', () => {
    const unit = fc.constantFrom('a', 'b ', ' ', '\n', '\r', '\r\n', '😀');
    const text = fc.array(unit, { maxLength: 120 }).map((u) => u.join(''));
    fc.assert(
      fc.property(text, text, fc.nat(), fc.nat(), fc.integer({ min: 1, max: 4 }), fc.integer({ min: 2, max: 9 }), (before, insert, a, b, lines, chars) => {
        const from = Math.min(a, b) % (before.length + 1);
        const to = from + (Math.max(a, b) % (before.length - from + 1));
        const after = before.slice(0, from) + insert + before.slice(to);
        const change = editBlocks(blockStarts(before, lines, chars), after, from, to, insert.length, lines, chars);
        expect(applyBlockChange(blockStarts(before, lines, chars), change)).toEqual(blockStarts(after, lines, chars));
      }),
      { numRuns: 2000 },
    );
  });

  it('walks only the blocks near the edit', () => {
    const before = 'line\n'.repeat(10000);
    const after = before.slice(0, 30000) + 'typed' + before.slice(30000);
    const change = editBlocks(blockStarts(before), after, 30000, 30000, 5);
    // A few blocks back, as far as a block's end may depend on text this far on.
    expect(change.count).toBeLessThan(20);
    expect(change.starts.length).toBe(change.count);
  });
});

/** The whole text's highlight segments. */
const highlightSegments = (text: string, matches: { match: string; index: number }[]) =>
  segmentsWithin(text, listRows(matches.map((m) => ({ ...m, groups: {}, captures: [] }))), 0, text.length, true);

describe('dealing highlighted pieces out to blocks', () => {
  const shape = (blocks: ReturnType<typeof cutIntoBlocks<ReturnType<typeof highlightSegments>[number]>>) =>
    blocks.map((b) => b.pieces.map((p) => (p.isMatch ? `[${p.matchIndex}:${p.text}]` : p.text)).join(''));

  it('cuts a match that crosses a block edge into parts that keep its number', () => {
    const text = 'ab\ncd\nef';
    const segments = highlightSegments(text, [{ match: 'b\ncd\ne', index: 1 }]);
    expect(shape(cutIntoBlocks(segments, [0, 3, 6]))).toEqual(['a[0:b\n]', '[0:cd\n]', '[0:e]f']);
  });

  it('puts an empty match in the block it starts, and one at the very end in the last block', () => {
    const text = 'ab\ncd';
    const segments = highlightSegments(text, [
      { match: '', index: 0 },
      { match: '', index: 3 },
      { match: '', index: 5 },
    ]);
    expect(shape(cutIntoBlocks(segments, blockStarts(text, 1)))).toEqual(['[0:]ab\n', '[1:]cd[2:]']);
  });

  it('gives each block its own text, which together make the whole text', () => {
    const text = 'x😀y\r\nzz';
    const segments = highlightSegments(text, [{ match: '😀y\r\nz', index: 1 }]);
    const blocks = cutIntoBlocks(segments, blockStarts(text, 1));
    expect(blocks.map((b) => [b.start, b.text])).toEqual([
      [0, 'x😀y\r\n'],
      [6, 'zz'],
    ]);
    expect(shape(blocks)).toEqual(['x[0:😀y\r\n]', '[0:z]z']);
  });
});

describe('lines a block takes when wrapped', () => {
  it.each([
    ['one short line', 'abc', 10, 1],
    ['a final line break adds no line', 'abc\n', 10, 1],
    ['an empty line between two', 'a\n\nb', 10, 3],
    ['a long line wraps', 'abcdefghijk', 4, 3],
    ['CR LF is one break', 'a\r\nb', 10, 2],
    ['a surrogate pair takes one column', '😀😀😀😀', 4, 1],
    ['an empty block still takes a line', '', 10, 1],
  ])('%s', (_name, text, columns, lines) => {
    expect(wrappedLines(text, columns)).toBe(lines);
  });
});

describe('rows of every block from the lengths of its lines', () => {
  const rowsByWalking = (text: string, starts: readonly number[], columns: number) =>
    starts.map((s, b) => wrappedLines(text, columns, s, b + 1 < starts.length ? starts[b + 1] : text.length));
  // Long enough texts take the line-by-line measure (no CR, no surrogate), shorter ones and the others the walk.
  const unit = fc.constantFrom('a', 'bcd ', ' ', '\n', '\n\n', '\r', '\r\n', '😀', 'é', 'w'.repeat(13));
  const text = fc.array(unit, { maxLength: 400 }).map((u) => u.join(''));
  const plain = fc.array(fc.constantFrom('a', 'bcd ', '\n', 'w'.repeat(13)), { minLength: 300, maxLength: 600 }).map((u) => u.join(''));

  it('are the rows the wrap of each block takes, at any width', () => {
    fc.assert(
      fc.property(fc.oneof(text, plain), fc.integer({ min: 1, max: 4 }), fc.integer({ min: 2, max: 12 }), fc.integer({ min: 1, max: 20 }), (t, lines, chars, columns) => {
        const starts = blockStarts(t, lines, chars);
        const layout = TextLayout.of(t, starts);
        expect([...layout.rows(columns)]).toEqual(rowsByWalking(t, starts, columns));
        expect([...layout.rows(columns + 0.7)]).toEqual(rowsByWalking(t, starts, columns));
      }),
      { numRuns: 1000 },
    );
  });

  it('after an edit are those of the edited text, measuring only the blocks the edit changed', () => {
    fc.assert(
      fc.property(fc.oneof(text, plain), text, fc.nat(), fc.nat(), fc.integer({ min: 1, max: 4 }), fc.integer({ min: 2, max: 9 }), fc.integer({ min: 1, max: 20 }), (before, insert, a, b, lines, chars, columns) => {
        const from = Math.min(a, b) % (before.length + 1);
        const to = from + (Math.max(a, b) % (before.length - from + 1));
        const after = before.slice(0, from) + insert + before.slice(to);
        const old = TextLayout.of(before, blockStarts(before, lines, chars));
        old.rows(columns);
        const edited = old.edited(after, editBlocks(old.starts, after, from, to, insert.length, lines, chars));
        expect(edited.starts).toEqual(blockStarts(after, lines, chars));
        expect([...edited.rows(columns)]).toEqual(rowsByWalking(after, edited.starts, columns));
        // The old layout keeps its own rows.
        expect([...old.rows(columns)]).toEqual(rowsByWalking(before, old.starts, columns));
      }),
      { numRuns: 2000 },
    );
  });
});
