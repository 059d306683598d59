// Matching and replacing with the page's own regular-expression engine, for
// the flavours whose semantics that engine has (JavaScript, TypeScript).
// Nothing here reports an error: an invalid pattern gives no matches and an
// unchanged text, and the pattern field tells the user why.

export const IN_PAGE_MATCH_LIMIT = 10_000;

export interface InPageMatch {
  match: string;
  index: number;
  groups: Record<string, string>;
  captures: string[];
}

export interface Segment {
  text: string;
  isMatch: boolean;
  startOffset: number;
  matchIndex?: number;
}

export type DiffType = 'keep' | 'delete' | 'insert';

export interface DiffSpan {
  text: string;
  type: DiffType;
}

export interface InPageReplaceResult {
  result: string;
  count: number;
  diff: DiffSpan[];
}

/**
 * The pattern with g always on; `withIndices` also turns d on, for capture
 * positions, and y, so that it is tried at one place only.
 */
function compile(pattern: string, flags: readonly string[], withIndices = false): RegExp | null {
  let letters = flags.join('');
  if (!letters.includes('g')) letters += 'g';
  if (withIndices && !letters.includes('d')) letters += 'd';
  if (withIndices && !letters.includes('y')) letters += 'y';
  try {
    return new RegExp(pattern, letters);
  } catch {
    return null;
  }
}

/** Where the search goes on after an empty match: one code point in u mode, else one code unit. */
function stepPast(text: string, at: number, unicode: boolean): number {
  if (unicode && at < text.length) {
    const cp = text.codePointAt(at);
    if (cp !== undefined && cp > 0xffff) return at + 2;
  }
  return at + 1;
}

/** Every match of the compiled pattern, at most the limit, with the native exec records. */
function* execAll(re: RegExp, text: string): Generator<RegExpExecArray> {
  const unicode = re.unicode || (re as RegExp & { unicodeSets?: boolean }).unicodeSets === true;
  re.lastIndex = 0;
  let found = 0;
  while (found < IN_PAGE_MATCH_LIMIT) {
    const m = re.exec(text);
    if (m === null) return;
    found++;
    yield m;
    if (m[0] === '') re.lastIndex = stepPast(text, m.index, unicode);
    if (re.lastIndex > text.length) return;
  }
}

interface TemplateMatch {
  match: string;
  index: number;
  captures: readonly (string | undefined)[];
  groups?: Record<string, string | undefined>;
}

export function expandTemplate(template: string, match: TemplateMatch, text: string): string {
  const groupCount = match.captures.length;
  let out = '';
  let i = 0;
  while (i < template.length) {
    const c = template[i];
    const next = template[i + 1];
    if (c !== '$' || next === undefined) {
      out += c;
      i++;
      continue;
    }
    if (next === '$') {
      out += '$';
      i += 2;
    } else if (next === '&') {
      out += match.match;
      i += 2;
    } else if (next === '`') {
      out += text.slice(0, match.index);
      i += 2;
    } else if (next === "'") {
      out += text.slice(match.index + match.match.length);
      i += 2;
    } else if (next === '<') {
      const close = template.indexOf('>', i + 2);
      if (close < 0) {
        out += '$';
        i++;
        continue;
      }
      const name = template.slice(i + 2, close);
      const groups = match.groups;
      out += groups && Object.prototype.hasOwnProperty.call(groups, name) ? groups[name] ?? '' : '';
      i = close + 1;
    } else if (next >= '0' && next <= '9') {
      let digits = next;
      const second = template[i + 2];
      if (second !== undefined && second >= '0' && second <= '9' && Number(next + second) < groupCount + 1) {
        digits = next + second;
      }
      const n = Number(digits);
      if (n < groupCount + 1) {
        out += n === 0 ? match.match : match.captures[n - 1] ?? '';
        i += 1 + digits.length;
      } else {
        out += '$';
        i++;
      }
    } else {
      out += '$';
      i++;
    }
  }
  return out;
}

/**
 * The matches as offsets only, so a worker can hand them over in one
 * transferable buffer instead of thousands of cloned objects; the texts are
 * sliced from the test text on the receiving side (`compactRows`).
 * Per match `stride` numbers: start and end of the match, then start and end
 * of every numbered capture, then of every named group in `names` order;
 * -1 where a group took no part. A group's span may be another place of the
 * same text (see `writeGroupSpans`).
 */
export interface CompactMatches {
  count: number;
  stride: number;
  groupCount: number;
  names: string[];
  offsets: Int32Array;
}

// Fresh each time: a worker transfers the buffer, which empties it for good.
const noMatches = (): CompactMatches => ({ count: 0, stride: 2, groupCount: 0, names: [], offsets: new Int32Array(0) });

export function matchCompact(pattern: string, flags: readonly string[], text: string): CompactMatches {
  if (pattern === '' || text === '') return noMatches();
  const plain = compile(pattern, flags);
  if (!plain) return noMatches();
  try {
    // The first match tells the groups. Capture positions (the d flag) cost
    // every match an array more, so a pattern without groups goes without.
    const first = plain.exec(text);
    if (first === null) return noMatches();
    const names = first.groups ? Object.keys(first.groups) : [];
    const groupCount = first.length - 1;
    const withIndices = groupCount > 0 ? compile(pattern, flags, true) : null;
    const stride = 2 + 2 * groupCount + 2 * names.length;
    let o = new Int32Array(stride * 64);
    let used = 0;
    let count = 0;
    for (const m of execAll(plain, text)) {
      if (used + stride > o.length) {
        const grown = new Int32Array(o.length * 2);
        grown.set(o);
        o = grown;
      }
      o[used++] = m.index;
      o[used++] = m.index + m[0].length;
      if (withIndices) used = writeGroupSpans(o, used, m, withIndices, names, text);
      count++;
    }
    return { count, stride, groupCount, names, offsets: o.slice(0, used) };
  } catch {
    return noMatches();
  }
}

/** Whether the two records are one match: same place, same text, same captures. */
function sameMatch(a: RegExpExecArray, b: RegExpExecArray): boolean {
  return a.index === b.index && a.length === b.length && a.every((text, g) => text === b[g]);
}

/**
 * Writes the spans of a match's numbered and named groups from `at` on and
 * gives the next free place. They come from the pattern compiled with d, run
 * at the match's start. Whether there is a match is the plain pattern's
 * answer alone: this WebKit's JavaScriptCore, in u mode, misses some matches
 * after a back-reference once the text has a character beyond Latin-1, and
 * misses more with d than without. Where the d run does not give the same
 * match, a group that took part is put where its text is found in the test
 * text; the spans only ever serve to cut that text out again.
 */
function writeGroupSpans(o: Int32Array, at: number, m: RegExpExecArray, withIndices: RegExp, names: readonly string[], text: string): number {
  withIndices.lastIndex = m.index;
  const d = withIndices.exec(text);
  const indices = d !== null && sameMatch(d, m) ? d.indices : undefined;
  const put = (span: [number, number] | undefined, piece: string | undefined): void => {
    let start = -1;
    let end = -1;
    if (indices) {
      [start, end] = span ?? [-1, -1];
    } else if (piece !== undefined) {
      start = text.indexOf(piece, m.index);
      if (start < 0) start = text.indexOf(piece);
      end = start + piece.length;
    }
    o[at++] = start;
    o[at++] = end;
  };
  for (let g = 1; g < m.length; g++) put(indices?.[g], m[g]);
  for (const name of names) put(indices?.groups?.[name], m.groups?.[name]);
  return at;
}

/**
 * A replacement as what it changed: per replaced match its start and end in
 * the test text, and the inserted texts joined into one string with their
 * lengths beside them.
 */
export interface CompactReplace {
  count: number;
  spans: Int32Array;
  inserted: string;
  insertedLengths: Int32Array;
}

const noReplacement = (): CompactReplace => ({ count: 0, spans: new Int32Array(0), inserted: '', insertedLengths: new Int32Array(0) });

export function replaceCompact(pattern: string, flags: readonly string[], text: string, template: string): CompactReplace {
  if (pattern === '' || text === '' || template === '') return noReplacement();
  const re = compile(pattern, flags);
  if (!re) return noReplacement();
  try {
    const spans: number[] = [];
    const lengths: number[] = [];
    const inserted: string[] = [];
    for (const m of execAll(re, text)) {
      const groups = m.groups ? { ...m.groups } : undefined;
      const piece = expandTemplate(template, { match: m[0], index: m.index, captures: m.slice(1), groups }, text);
      spans.push(m.index, m.index + m[0].length);
      inserted.push(piece);
      lengths.push(piece.length);
    }
    return { count: lengths.length, spans: Int32Array.from(spans), inserted: inserted.join(''), insertedLengths: Int32Array.from(lengths) };
  } catch {
    return noReplacement();
  }
}

/**
 * Difference spans from replacements given as [start, end, inserted] in
 * UTF-16 offsets, in order; null when they overlap, go backwards or leave
 * the text.
 */
export function spansFromOffsets(text: string, triples: readonly (readonly [number, number, string])[]): DiffSpan[] | null {
  const spans: DiffSpan[] = [];
  let cursor = 0;
  for (const [start, end, inserted] of triples) {
    if (start < cursor || end < start || end > text.length) return null;
    if (start > cursor) spans.push({ type: 'keep', text: text.slice(cursor, start) });
    spans.push({ type: 'delete', text: text.slice(start, end) });
    spans.push({ type: 'insert', text: inserted });
    cursor = end;
  }
  if (cursor < text.length) spans.push({ type: 'keep', text: text.slice(cursor) });
  return spans;
}

/** The result and difference spans of an encoded replacement. */
export function decodeReplace(compact: CompactReplace, text: string): InPageReplaceResult {
  if (compact.count === 0) return { result: text, count: 0, diff: [] };
  const triples: [number, number, string][] = new Array(compact.count);
  let at = 0;
  for (let i = 0; i < compact.count; i++) {
    const length = compact.insertedLengths[i];
    triples[i] = [compact.spans[2 * i], compact.spans[2 * i + 1], compact.inserted.slice(at, at + length)];
    at += length;
  }
  const diff = spansFromOffsets(text, triples) ?? [];
  const result = diff.filter((s) => s.type !== 'delete').map((s) => s.text).join('');
  return { result, count: compact.count, diff };
}

export function replaceInPage(pattern: string, flags: readonly string[], text: string, template: string): InPageReplaceResult {
  return decodeReplace(replaceCompact(pattern, flags, text, template), text);
}
