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

function compile(pattern: string, flags: readonly string[]): RegExp | null {
  let letters = flags.join('');
  if (!letters.includes('g')) letters += 'g';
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

function toMatch(m: RegExpExecArray): InPageMatch {
  const groups: Record<string, string> = {};
  if (m.groups) for (const [name, value] of Object.entries(m.groups)) groups[name] = value ?? '';
  return { match: m[0], index: m.index, groups, captures: m.slice(1).map((c) => c ?? '') };
}

export function matchInPage(pattern: string, flags: readonly string[], text: string): InPageMatch[] {
  if (pattern === '' || text === '') return [];
  const re = compile(pattern, flags);
  if (!re) return [];
  try {
    return [...execAll(re, text)].map(toMatch);
  } catch {
    return [];
  }
}

export function highlightSegments(text: string, matches: readonly { match: string; index: number }[]): Segment[] {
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

export function replaceInPage(pattern: string, flags: readonly string[], text: string, template: string): InPageReplaceResult {
  const unchanged: InPageReplaceResult = { result: text, count: 0, diff: [] };
  if (pattern === '' || text === '' || template === '') return unchanged;
  const re = compile(pattern, flags);
  if (!re) return unchanged;
  try {
    const diff: DiffSpan[] = [];
    let cursor = 0;
    let count = 0;
    for (const m of execAll(re, text)) {
      if (m.index > cursor) diff.push({ type: 'keep', text: text.slice(cursor, m.index) });
      diff.push({ type: 'delete', text: m[0] });
      const groups = m.groups ? { ...m.groups } : undefined;
      diff.push({ type: 'insert', text: expandTemplate(template, { match: m[0], index: m.index, captures: m.slice(1), groups }, text) });
      cursor = m.index + m[0].length;
      count++;
    }
    if (cursor < text.length) diff.push({ type: 'keep', text: text.slice(cursor) });
    const result = diff.filter((s) => s.type !== 'delete').map((s) => s.text).join('');
    return { result, count, diff };
  } catch {
    return unchanged;
  }
}
