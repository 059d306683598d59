// Which part of a long list or a long text the panel draws. Ten thousand
// match cards or a 100 KB highlighted text cost the window seconds to lay
// out, while only a screenful is ever seen: items are laid one under the
// other with known or estimated heights, and only those that meet the
// viewport (plus an overscan) are put in the page. A text is first cut into
// blocks of whole lines so that each block can be drawn, measured and kept
// on its own.

export interface IndexRange {
  /** First item drawn. */
  start: number;
  /** One past the last item drawn. */
  end: number;
}

/**
 * Tops of items laid one under the other with `gap` between neighbours:
 * entry i is the top of item i, entry `count` is the total height plus one
 * gap (so that entry j minus entry i is always the room items i..j-1 take).
 */
export function itemOffsets(count: number, height: (index: number) => number, gap: number): Float64Array {
  const offsets = new Float64Array(count + 1);
  for (let i = 0; i < count; i++) offsets[i + 1] = offsets[i] + height(i) + gap;
  return offsets;
}

/** The total height of the items whose offsets these are. */
export function totalHeight(offsets: Float64Array, gap: number): number {
  const count = offsets.length - 1;
  return count === 0 ? 0 : offsets[count] - gap;
}

/** The last item whose top is at or above `y` (strictly above when `strict`); 0 when none is. */
function lastStartingAbove(offsets: Float64Array, y: number, strict: boolean): number {
  let lo = 0;
  let hi = offsets.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid] < y || (!strict && offsets[mid] === y)) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/**
 * The items that meet the band [top, top + height) widened by `overscan`
 * pixels each way. A band past either end still yields the items at that
 * end, so a list scrolled beyond its estimated length draws its last items
 * instead of nothing.
 */
export function visibleRange(offsets: Float64Array, top: number, height: number, overscan: number): IndexRange {
  const count = offsets.length - 1;
  if (count === 0) return { start: 0, end: 0 };
  const from = Math.max(0, top - overscan);
  const to = Math.max(from, top + Math.max(height, 0) + overscan);
  const start = Math.min(lastStartingAbove(offsets, from, false), count - 1);
  const end = Math.max(start + 1, Math.min(count, lastStartingAbove(offsets, to, true) + 1));
  return { start, end };
}

// Text blocks ---------------------------------------------------------------

/** Lines per block: about a screenful of a narrow panel. */
export const BLOCK_LINES = 32;
/**
 * Code units per block at most; a longer line is cut into pieces of this
 * size. About a view of the highlights in a narrow panel: an edit draws its
 * block again, and the field holds the blocks around the caret, so in a text
 * of one long line (a minified file, a paste without breaks) a block larger
 * than the view is work on every keystroke for text nobody sees.
 */
export const BLOCK_CHARS = 512;

const LF = 10;
const CR = 13;

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

// What belongs to the character before it: a combining mark, a joiner, a
// variation selector. A block may not start with one, or the two would be
// drawn apart (the accent of an é on the next block's first letter).
const JOINS_PREVIOUS = /^[\p{M}‌‍︀-️]/u;

/**
 * Where a line too long for one block is cut: after the last blank before
 * the limit, else at the limit, never between the halves of a surrogate pair
 * nor before a mark that belongs to the character before it (unless the
 * whole block would be such marks).
 */
function cutLongLine(text: string, from: number, limit: number): number {
  for (let i = limit; i > from + (limit - from) / 2; i--) {
    const c = text.charCodeAt(i - 1);
    if (c === 32 || c === 9) return i;
  }
  let cut = isLowSurrogate(text.charCodeAt(limit)) ? limit - 1 : limit;
  while (cut > from + 1 && JOINS_PREVIOUS.test(text.slice(cut, cut + 2))) {
    cut -= isLowSurrogate(text.charCodeAt(cut - 1)) ? 2 : 1;
  }
  return cut > from ? cut : limit;
}

/**
 * Start offsets of the text's blocks. A block ends after the line break
 * that completes its `lines`-th line (CR LF counts as one break, a lone CR
 * as a break of its own); a block that would grow past `chars` code units
 * ends at its last line break before that, or, within one long line, at a
 * blank or a code point boundary. The first start is always 0; an empty
 * text has the one block [0].
 */
export function blockStarts(text: string, lines = BLOCK_LINES, chars = BLOCK_CHARS): number[] {
  const starts = [0];
  const found = (at: number) => {
    starts.push(at);
    return false;
  };
  if (text.indexOf('\r') < 0) scanBlocksByLine(text, lines, chars, found);
  else scanBlocks(text, 0, lines, chars, found);
  return starts;
}

/**
 * `scanBlocks` from the start of a text without a CR, a line at a time: the
 * engine's own search finds each line break, where walking a 16 MiB text a
 * code unit at a time takes tens of milliseconds.
 */
function scanBlocksByLine(text: string, lines: number, chars: number, found: (at: number) => void): void {
  let start = 0;
  let linesIn = 0;
  let lastBreak = -1;
  let i = 0;
  // The next line break at or after i, kept while i stays before it: within
  // one long line every block would search on to the line's end again.
  let lf = -1;
  while (i < text.length) {
    if (lf < i) {
      lf = text.indexOf('\n', i);
      if (lf < 0) lf = text.length;
    }
    // The first code unit that would make the block too long, unless a line break comes first.
    const over = Math.max(i, start + chars);
    if (over < lf) {
      i = lastBreak > start ? lastBreak : cutLongLine(text, start, start + chars);
      found(i);
      start = i;
      linesIn = 0;
      continue;
    }
    if (lf === text.length) return;
    i = lf + 1;
    linesIn++;
    lastBreak = i;
    if (linesIn === lines && i < text.length) {
      found(i);
      start = i;
      linesIn = 0;
    }
  }
}

/** Lengths of lines, growing as lines are found. */
class LineLengths {
  values = new Uint32Array(1024);
  count = 0;

  push(length: number): void {
    if (this.count === this.values.length) this.reserve(1);
    this.values[this.count++] = length;
  }

  append(values: Uint32Array): void {
    this.reserve(values.length);
    this.values.set(values, this.count);
    this.count += values.length;
  }

  private reserve(more: number): void {
    if (this.count + more <= this.values.length) return;
    const grown = new Uint32Array(Math.max(this.values.length * 2, this.count + more));
    grown.set(this.values.subarray(0, this.count));
    this.values = grown;
  }
}

/**
 * Lengths in characters of the lines of blocks `from`..`to` (exclusive),
 * block by block, as `eachLine` finds them. `firstLine[b]` gets the index
 * of block b's first line.
 */
function measureLines(text: string, starts: readonly number[], from: number, to: number, out: LineLengths, firstLine: Uint32Array, at: number): void {
  // Without a CR or a surrogate a line's length is the distance between line breaks, found by the engine's own search.
  const plain = to - from > 64 && text.indexOf('\r') < 0 && !/[\ud800-\udfff]/.test(text);
  const push = (length: number) => out.push(length);
  // The next line break at or after the block's start, kept across blocks
  // (-2: none is left), so a long line is not searched once per block.
  let next = -1;
  const breakFrom = (i: number): number => {
    if (next !== -2 && next < i) {
      next = text.indexOf('\n', i);
      if (next < 0) next = -2;
    }
    return next === -2 ? -1 : next;
  };
  for (let b = from; b < to; b++) {
    firstLine[at + b - from] = out.count;
    const end = b + 1 < starts.length ? starts[b + 1] : text.length;
    if (!plain) {
      eachLine(text, starts[b], end, push);
      continue;
    }
    let i = starts[b];
    let lines = 0;
    for (let lf = breakFrom(i); lf >= 0 && lf < end; lf = breakFrom(i)) {
      out.push(lf - i);
      lines++;
      i = lf + 1;
    }
    if (i < end || lines === 0) out.push(end - i);
  }
}

/** Widths whose rows a layout keeps. */
const KEPT_WIDTHS = 4;

/**
 * A text cut into blocks, with the length of every line of every block, so
 * that the rows of all blocks at a width are counted from the lines, not
 * from the text. The test field and the highlights lay the same text out at
 * widths of their own, and a scrollbar that comes or goes changes a width:
 * for a 16 MiB text each of those was another walk over all of it.
 */
export class TextLayout {
  private rowsByWidth = new Map<number, Int32Array>();

  private constructor(
    readonly text: string,
    readonly starts: readonly number[],
    /** Lengths of the lines of all blocks in order. */
    private readonly lengths: Uint32Array,
    /** Index of each block's first line in `lengths`; one more entry holds the number of lines. */
    private readonly firstLine: Uint32Array,
  ) {}

  /** Cuts `text` into blocks at the usual sizes and measures their lines. */
  static of(text: string, starts: readonly number[] = blockStarts(text)): TextLayout {
    const lengths = new LineLengths();
    const firstLine = new Uint32Array(starts.length + 1);
    measureLines(text, starts, 0, starts.length, lengths, firstLine, 0);
    firstLine[starts.length] = lengths.count;
    return new TextLayout(text, starts, lengths.values.subarray(0, lengths.count), firstLine);
  }

  /** The layout of `text`, which is this layout's text after the edit `change` tells of: only the blocks it replaced are measured. */
  edited(text: string, change: BlockChange): TextLayout {
    const starts = applyBlockChange(this.starts, change);
    const kept = this.firstLine[change.first];
    const resumed = change.first + change.count;
    const lengths = new LineLengths();
    const firstLine = new Uint32Array(starts.length + 1);
    lengths.append(this.lengths.subarray(0, kept));
    firstLine.set(this.firstLine.subarray(0, change.first));
    measureLines(text, starts, change.first, change.first + change.starts.length, lengths, firstLine, change.first);
    const moved = lengths.count - this.firstLine[resumed];
    lengths.append(this.lengths.subarray(this.firstLine[resumed]));
    for (let b = resumed; b <= this.starts.length; b++) firstLine[b - change.count + change.starts.length] = this.firstLine[b] + moved;
    return new TextLayout(text, starts, lengths.values.subarray(0, lengths.count), firstLine);
  }

  /** Rows each block takes in a box `columns` characters wide. Shared: never change them. */
  rows(columns: number): Int32Array {
    const width = Math.max(1, Math.floor(columns));
    let rows = this.rowsByWidth.get(width);
    if (rows) return rows;
    const { lengths, firstLine } = this;
    rows = new Int32Array(this.starts.length);
    for (let b = 0; b < rows.length; b++) {
      let n = 0;
      for (let k = firstLine[b]; k < firstLine[b + 1]; k++) n += rowsOfLine(lengths[k], width);
      rows[b] = n;
    }
    if (this.rowsByWidth.size >= KEPT_WIDTHS) this.rowsByWidth.delete(this.rowsByWidth.keys().next().value!);
    this.rowsByWidth.set(width, rows);
    return rows;
  }
}

let lastLayout: TextLayout | null = null;

/**
 * The layout of `text`, kept for the last text asked for: the test field
 * and the highlights lay out the same text, and a 16 MiB text takes a while
 * to walk. Shared: never change it.
 */
export function sharedLayout(text: string): TextLayout {
  if (lastLayout?.text !== text) lastLayout = TextLayout.of(text);
  return lastLayout;
}

/** Keeps a layout found another way (after an edit) for `sharedLayout`. */
export function shareLayout(layout: TextLayout): void {
  lastLayout = layout;
}

/**
 * Walks the blocks of `text` from `from`, a block start, and hands each
 * start after it to `found`, until `found` answers true. What a block takes
 * depends only on where it starts and on the text from there up to `chars`
 * code units (and one more) on.
 */
function scanBlocks(text: string, from: number, lines: number, chars: number, found: (at: number) => boolean): void {
  let start = from;
  let linesIn = 0;
  let lastBreak = -1;
  let i = from;
  while (i < text.length) {
    const c = text.charCodeAt(i);
    if (c === LF || c === CR) {
      i += c === CR && text.charCodeAt(i + 1) === LF ? 2 : 1;
      linesIn++;
      lastBreak = i;
      if (linesIn === lines && i < text.length) {
        if (found(i)) return;
        start = i;
        linesIn = 0;
      }
      continue;
    }
    if (i + 1 - start > chars) {
      // What lies between the cut and here is scanned again as the new block's.
      i = lastBreak > start ? lastBreak : cutLongLine(text, start, start + chars);
      if (found(i)) return;
      start = i;
      linesIn = 0;
      continue;
    }
    i++;
  }
}

/** The last index whose start is at or before `at` (0 when none is). */
export function blockAt(starts: ArrayLike<number>, at: number): number {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= at) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** Whether a block cut for length at `limit` may have read text at `at`: nothing but line breaks lie between. */
function reaches(text: string, limit: number, at: number): boolean {
  for (let i = limit; i < at - 1; i++) {
    const c = text.charCodeAt(i);
    if (c !== LF && c !== CR) return false;
  }
  return true;
}

/** How the blocks of a text changed with one edit: `count` blocks from `first` on gave way to `starts`. */
export interface BlockChange {
  first: number;
  /** Blocks of the old text that were replaced. */
  count: number;
  /** Starts of the blocks that replace them, in the new text. */
  starts: number[];
  /** What the starts of the blocks after them moved by. */
  shift: number;
}

/**
 * The blocks of `text`, the text after an edit of code units `from`..`to`
 * into `inserted` code units, from `old`, the blocks before it. The blocks
 * before the edit stay; the walk starts again at the first block the edit
 * may change and stops where a block starts at the place an old block
 * started, moved by the edit: from there on the blocks are the old ones.
 * Typing into a 16 MiB text costs a block or two, not a walk over it all.
 */
export function editBlocks(
  old: readonly number[],
  text: string,
  from: number,
  to: number,
  inserted: number,
  lines = BLOCK_LINES,
  chars = BLOCK_CHARS,
): BlockChange {
  const shift = inserted - (to - from);
  // The block before the one the edit falls in may have ended on a CR the
  // edit now pairs with an LF, and a block cut for length read on over line
  // breaks to the first other code unit past its limit: either may reach
  // into the edit.
  let first = Math.max(0, blockAt(old, from) - 1);
  while (first > 0 && reaches(text, old[first - 1] + chars, from)) first--;
  const starts = [old[first]];
  const editEnd = from + inserted;
  let next = blockAt(old, to) + 1;
  let resumed = old.length;
  scanBlocks(text, old[first], lines, chars, (at) => {
    if (at > editEnd) {
      while (next < old.length && old[next] + shift < at) next++;
      if (next < old.length && old[next] + shift === at && old[next] >= to) {
        resumed = next;
        return true;
      }
    }
    starts.push(at);
    return false;
  });
  // A start at the very end of a text opens no block: an edit that cut the text back to it leaves it out.
  if (first > 0 && starts[0] >= text.length) starts.shift();
  return { first, count: resumed - first, starts, shift };
}

/** The blocks after a change, all of them. */
export function applyBlockChange(old: readonly number[], change: BlockChange): number[] {
  const out = old.slice(0, change.first).concat(change.starts);
  for (let i = change.first + change.count; i < old.length; i++) out.push(old[i] + change.shift);
  return out;
}

export interface TextBlock<P extends { text: string }> {
  /** Offset of the block's first code unit in the whole text. */
  start: number;
  text: string;
  /** The pieces that fall in the block, cut at its edges. */
  pieces: P[];
}

/**
 * The pieces of a text (runs that cover it in order, each with its own
 * kind: plain, a match, an insertion...) dealt out to the blocks that start
 * at `starts`. A piece that crosses a block edge is cut in two, each part
 * keeping the piece's kind; an empty piece goes to the block it stands at
 * the start of (the last block when it stands at the very end).
 */
export function cutIntoBlocks<P extends { text: string }>(pieces: readonly P[], starts: readonly number[]): TextBlock<P>[] {
  const blocks: TextBlock<P>[] = starts.map((start) => ({ start, text: '', pieces: [] }));
  let b = 0;
  let at = 0;
  const blockEnd = (k: number) => (k + 1 < starts.length ? starts[k + 1] : Infinity);
  for (const piece of pieces) {
    if (piece.text === '') {
      while (at >= blockEnd(b)) b++;
      blocks[b].pieces.push(piece);
      continue;
    }
    let taken = 0;
    while (taken < piece.text.length) {
      while (at >= blockEnd(b)) b++;
      const room = blockEnd(b) - at;
      const part = room >= piece.text.length - taken ? piece.text.slice(taken) : piece.text.slice(taken, taken + room);
      blocks[b].pieces.push(part.length === piece.text.length ? piece : { ...piece, text: part });
      blocks[b].text += part;
      taken += part.length;
      at += part.length;
    }
  }
  return blocks;
}

/**
 * Hands `line` the length in characters of each line of the text from
 * `from` to `to`: a line ends at a line break (CR LF is one), and the text
 * after the last break is a line of its own unless it is empty (a text
 * without a break is always one line).
 */
function eachLine(text: string, from: number, to: number, line: (length: number) => void): void {
  let lines = 0;
  let length = 0;
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i);
    if (c === LF || c === CR) {
      if (c === CR && i + 1 < to && text.charCodeAt(i + 1) === LF) i++;
      line(length);
      lines++;
      length = 0;
    } else if (!isLowSurrogate(c)) {
      length++;
    }
  }
  // A block's final line break ends its last line; it opens no new one.
  if (length > 0 || lines === 0) line(length);
}

/** Rows a line of `length` characters takes, wrapped at `width` (an empty line still takes one). */
function rowsOfLine(length: number, width: number): number {
  return length <= width ? 1 : Math.ceil(length / width);
}

/** Lines the text from `from` to `to` takes in a box `columns` characters wide, wrapping each long line. */
export function wrappedLines(text: string, columns: number, from = 0, to = text.length): number {
  const width = Math.max(1, Math.floor(columns));
  let rows = 0;
  eachLine(text, from, to, (length) => {
    rows += rowsOfLine(length, width);
  });
  return rows;
}
