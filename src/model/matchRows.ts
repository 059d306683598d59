// The matches of a test, read by position. Ten thousand match objects, each
// with its own captures and groups, cost a keystroke more than the search
// itself, while the panel only ever shows a screenful of them: a list of
// offsets holds every match, and a match's texts are cut from the test text
// when the panel first asks for that match. Native replies arrive as objects
// already and are read through the same interface.
import type { CompactMatches, InPageMatch, Segment } from './inPage';

export interface MatchRows {
  readonly length: number;
  /** UTF-16 start of match `i`. */
  start(i: number): number;
  /** UTF-16 end of match `i`. */
  end(i: number): number;
  /** Numbered captures of match `i`. */
  captureCount(i: number): number;
  /** Code units of the texts of match `i` and its captures together. */
  textLength(i: number): number;
  /** Match `i` in full; the same object on every call. */
  at(i: number): InPageMatch;
}

export const NO_MATCHES: MatchRows = listRows([]);

/** Rows over matches that are objects already (a native reply). */
export function listRows(list: readonly InPageMatch[]): MatchRows {
  return {
    length: list.length,
    start: (i) => list[i].index,
    end: (i) => list[i].index + list[i].match.length,
    captureCount: (i) => list[i].captures.length,
    textLength: (i) => list[i].captures.reduce((sum, c) => sum + c.length, list[i].match.length),
    at: (i) => list[i],
  };
}

/** Rows over matches found as offsets into `text` (see `matchCompact`). */
export function compactRows(compact: CompactMatches, text: string): MatchRows {
  const { count, stride, groupCount, names, offsets: o } = compact;
  const made = new Map<number, InPageMatch>();
  const piece = (at: number) => (o[at] < 0 ? '' : text.slice(o[at], o[at + 1]));
  const spanLength = (at: number) => (o[at] < 0 ? 0 : o[at + 1] - o[at]);
  return {
    length: count,
    start: (i) => o[i * stride],
    end: (i) => o[i * stride + 1],
    captureCount: () => groupCount,
    textLength: (i) => {
      let sum = 0;
      for (let g = 0; g <= groupCount; g++) sum += spanLength(i * stride + 2 * g);
      return sum;
    },
    at: (i) => {
      let m = made.get(i);
      if (m) return m;
      const base = i * stride;
      const captures: string[] = new Array(groupCount);
      for (let g = 0; g < groupCount; g++) captures[g] = piece(base + 2 + 2 * g);
      const groups: Record<string, string> = {};
      names.forEach((name, n) => {
        groups[name] = piece(base + 2 + 2 * groupCount + 2 * n);
      });
      m = { match: piece(base), index: o[base], groups, captures };
      made.set(i, m);
      return m;
    },
  };
}

/** Every match as an object, for the copy buttons. */
export function rowsToArray(rows: MatchRows): InPageMatch[] {
  return Array.from({ length: rows.length }, (_, i) => rows.at(i));
}

/** The first match whose end is at or after `position`: matches follow one another, so their ends do too. */
function firstEndingFrom(rows: MatchRows, position: number): number {
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (rows.end(mid) < position) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** How many matches stand in [from, to): a block's height depends on its text only, this tells its drawings apart. */
export function matchesWithin(rows: MatchRows, from: number, to: number): number {
  return firstEndingFrom(rows, to) - firstEndingFrom(rows, from);
}

/**
 * The highlight segments that fall in [from, to) of `text`, cut at its
 * edges: what `highlightSegments` followed by cutting into blocks gives for
 * the block there, computed from that block's matches only. An empty match
 * belongs to the block it stands at the start of; one at the very end of
 * the text to the last block (`last`). A cut part keeps its segment's
 * `startOffset`.
 */
export function segmentsWithin(text: string, rows: MatchRows, from: number, to: number, last: boolean): Segment[] {
  const out: Segment[] = [];
  if (rows.length === 0) {
    if (from < to || (last && text === '')) out.push({ text: text.slice(from, to), isMatch: false, startOffset: 0 });
    return out;
  }
  const plain = (start: number, end: number) => {
    const a = Math.max(start, from);
    const b = Math.min(end, to);
    if (a < b) out.push({ text: text.slice(a, b), isMatch: false, startOffset: start });
  };
  // A match that ends where the block starts adds nothing here unless it is empty.
  let i = firstEndingFrom(rows, from);
  let cursor = i > 0 ? rows.end(i - 1) : 0;
  for (; i < rows.length; i++) {
    const s = rows.start(i);
    const e = rows.end(i);
    if (s > cursor) plain(cursor, s);
    if (s > to || (s === to && !last)) return out;
    if (s === e) {
      out.push({ text: '', isMatch: true, startOffset: s, matchIndex: i });
    } else {
      const a = Math.max(s, from);
      const b = Math.min(e, to);
      if (a < b) out.push({ text: text.slice(a, b), isMatch: true, startOffset: s, matchIndex: i });
    }
    cursor = Math.max(cursor, e);
  }
  plain(cursor, text.length);
  return out;
}
