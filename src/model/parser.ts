// The tolerant pattern parser. One parser reads the union of the 21 flavours'
// syntaxes and never reports a syntax error: unclosed groups and classes are
// counted, characters that fit nowhere become literals, so the canvas and the
// description always have a tree to show while the user is half-way through
// typing. Only the two resource limits throw. Judging validity for a flavour
// is the engines' job.
import { classifyUnicodeProperty } from './unicodeProperty';
import {
  makeAnchor, makeBackReference, makeCharacter, makeChoice, makeClass, makeConditional, makeGroup, makeLookaround,
  makePosix, makeRange, makeUnicodeProperty,
} from './nodes';
import type { AnchorKind, Condition, GroupKind, GroupNode, LookaroundNode, Quantifier, RegexModel, RegexNode } from './types';

export const MAX_PATTERN_LENGTH = 100000;
export const MAX_NESTING_DEPTH = 1000;

/** Thrown for the two resource limits, the parser's only failures. */
export class PatternLimitError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'PatternLimitError';
  }
}

const ESCAPE_STARTS = new Set('dDwWsSbBAZz123456789kxucpPGKRXtnrvf0');
const RUN_STOPS = new Set('.[({|)}]^$*+?');
const QUOTE_META = new Set('.[]{}()*+?|^$\\');
const ANCHOR_ESCAPES: Record<string, AnchorKind> = {
  b: 'wordBoundary', B: 'nonWordBoundary', A: 'startOfString', Z: 'endOfString', z: 'endOfStringOnly',
  G: 'matchStart', K: 'matchReset',
};
const NEGATED_CLASS_ESCAPES = new Set('DWSHV');
const INLINE_FLAGS = /-?[imxsunUJ]+(?:-[imxsunUJ]+)?/y;
const LETTERS_AND_HYPHENS = /[A-Za-z-]+/y;
const HEX = /[0-9A-Fa-f]/;

function isDigit(c: string | undefined): boolean {
  return c !== undefined && c >= '0' && c <= '9';
}

function isWord(c: string | undefined): boolean {
  return c !== undefined && /\w/.test(c);
}

/** A `#` comment counts as long at 3 or more characters once trimmed. */
export function looksVerbose(text: string): boolean {
  let inClass = false;
  let whitespace = 0;
  let longComment = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\\') {
      i++;
      continue;
    }
    if (inClass) {
      if (c === ']') inClass = false;
      continue;
    }
    if (c === '[') {
      inClass = true;
    } else if (c === '#') {
      let j = i + 1;
      while (j < text.length && text[j] !== '\n' && text[j] !== '\r') j++;
      if (text.slice(i + 1, j).trim().length >= 3) longComment = true;
      i = j - 1;
    } else if (c === ' ' || c === '\t' || c === '\n' || c === '\r') {
      whitespace++;
    }
  }
  return longComment && whitespace >= 3;
}

export function stripVerbose(text: string): string {
  let out = '';
  let inClass = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\\') {
      out += text.slice(i, i + 2);
      i++;
      continue;
    }
    if (inClass) {
      if (c === ']') inClass = false;
      out += c;
      continue;
    }
    if (c === '[') {
      inClass = true;
      out += c;
    } else if (c === '#') {
      const nl = text.indexOf('\n', i);
      i = nl < 0 ? text.length : nl;
    } else if (c !== ' ' && c !== '\t' && c !== '\n' && c !== '\r') {
      out += c;
    }
  }
  return out;
}

class Parser {
  pos = 0;
  depth = 0;
  unclosed = 0;

  constructor(readonly text: string) {}

  /**
   * indexOf with a memo per needle: when the last search started at or before
   * `from` and its hit (or "none") lies at or after `from`, that hit is still
   * the answer. Keeps repeated searches for an absent closer linear.
   */
  private nextIndexOf(needle: string, from: number): number {
    const memo = this.memo.get(needle);
    if (memo && memo.from <= from && (memo.found === -1 || memo.found >= from)) return memo.found;
    const found = this.text.indexOf(needle, from);
    this.memo.set(needle, { from, found });
    return found;
  }
  private memo = new Map<string, { from: number; found: number }>();

  private enter(): void {
    this.depth++;
    if (this.depth > MAX_NESTING_DEPTH) throw new PatternLimitError(`Pattern nesting too deep (>${MAX_NESTING_DEPTH} levels)`);
  }

  private close(): void {
    if (this.text[this.pos] === ')') this.pos++;
    else this.unclosed++;
  }

  private codePointAt(i: number): string {
    const cp = this.text.codePointAt(i);
    return cp === undefined ? '' : String.fromCodePoint(cp);
  }

  private startsWith(s: string, at = this.pos): boolean {
    return this.text.startsWith(s, at);
  }

  /**
   * Inline flag groups met in the middle of the branch being read, innermost
   * first. A bare `(?i)` reaches to the end of the enclosing group, so the
   * sequence puts every later alternative inside a group with those flags:
   * `a(?i)b|c` reads as `a(?i:b)|(?i:c)`.
   */
  private branchFlags: FlagPair[] = [];

  /** A node read together with the previous one, to be added right after it. */
  private queued: RegexNode | null = null;

  parseSequence(choiceKeepsText = true): RegexNode[] {
    const start = this.pos;
    const outer = this.branchFlags;
    this.branchFlags = [];
    const first = this.parseBranch(true);
    let carried = this.takeBranchFlags();
    if (this.text[this.pos] !== '|') {
      this.branchFlags = outer;
      return first;
    }
    const branches = [first];
    while (this.text[this.pos] === '|') {
      this.pos++;
      const branch = this.parseBranch(true);
      branches.push(carried.reduce((children, f) => [flagGroup(children, f)], branch));
      carried = [...this.takeBranchFlags(), ...carried];
    }
    this.branchFlags = outer;
    return [makeChoice(branches, choiceKeepsText ? this.text.slice(start, this.pos) : null)];
  }

  private takeBranchFlags(): FlagPair[] {
    const taken = this.branchFlags;
    this.branchFlags = [];
    return taken;
  }

  /**
   * `inSequence`: the branch is one alternative of a sequence, so an inline
   * flag group at its very start may take the rest of that sequence. Anywhere
   * else a bare `(?i)` only reaches to the end of its own branch.
   */
  parseBranch(inSequence: boolean): RegexNode[] {
    const nodes: RegexNode[] = [];
    const text = this.text;
    while (this.pos < text.length) {
      const c = text[this.pos];
      if (c === ')' || c === '|') break;
      const before = this.pos;
      const node = this.parseAtom(!inSequence || nodes.length > 0);
      if (node) {
        nodes.push(node);
        if (this.queued) nodes.push(this.queued);
        this.queued = null;
      } else if (this.pos === before) {
        const ch = this.codePointAt(this.pos);
        this.pos += ch.length;
        nodes.push(makeCharacter('literal', ch));
      }
    }
    return nodes;
  }

  private parseAtom(flagScopeIsBranch: boolean): RegexNode | null {
    const text = this.text;
    const c = text[this.pos];
    if (c === '(') return this.parseGroup(flagScopeIsBranch);
    if (c === '[') return this.parseClass();
    if (c === '\\' && ESCAPE_STARTS.has(text[this.pos + 1] ?? '')) return this.parseEscape();
    if (c === '.') {
      const start = this.pos++;
      return this.finish(makeCharacter('dot', '.'), start);
    }
    if (c === '^' || c === '$') {
      this.pos++;
      return makeAnchor(c === '^' ? 'start' : 'end', c);
    }
    if (c === ')' || c === '|') return null;
    return this.parseLiteralRun();
  }

  /** Attaches a following quantifier (if any) and the node's source slice. */
  private finish<T extends RegexNode>(node: T, start: number): T {
    node.quantifier = this.parseQuantifier();
    node.originalText = this.text.slice(start, this.pos);
    return node;
  }

  private quantifierAhead(): boolean {
    const save = this.pos;
    const q = this.parseQuantifier();
    this.pos = save;
    return q !== null;
  }

  parseQuantifier(): Quantifier | null {
    const text = this.text;
    const c = text[this.pos];
    let q: Quantifier;
    if (c === '*' || c === '+' || c === '?') {
      q = { kind: c, lazy: false };
      this.pos++;
    } else if (c === '{') {
      const end = this.nextIndexOf('}', this.pos + 1);
      if (end < 0) return null;
      const inner = text.slice(this.pos + 1, end);
      const comma = inner.indexOf(',');
      const lead = (s: string): number => parseInt(/^\d+/.exec(s)![0], 10);
      if (comma < 0) {
        if (!isDigit(inner[0])) return null;
        const n = lead(inner);
        q = { kind: 'range', min: n, max: n, lazy: false };
      } else {
        const lo = inner.slice(0, comma);
        const hi = inner.slice(comma + 1);
        if ((lo !== '' && !isDigit(lo[0])) || (hi !== '' && !isDigit(hi[0]))) return null;
        q = { kind: 'range', min: lo === '' ? 0 : lead(lo), lazy: false };
        if (hi !== '') q.max = lead(hi);
      }
      this.pos = end + 1;
    } else {
      return null;
    }
    if (text[this.pos] === '?') {
      q.lazy = true;
      this.pos++;
    } else if (text[this.pos] === '+') {
      q.possessive = true;
      this.pos++;
    }
    return q;
  }

  private parseLiteralRun(): RegexNode | null {
    const text = this.text;
    const start = this.pos;
    let value = '';
    let hasQuoted = false;
    let hasPlain = false;
    // Where the last character starts in the source and in `value`, whether
    // it came from a \Q…\E stretch, and whether plain text came before it:
    // a quantifier after the run binds to that character alone.
    let lastUnit = -1;
    let lastValueStart = 0;
    let lastQuoted = false;
    let plainBeforeLast = false;
    const add = (unit: string, at: number, quoted: boolean): void => {
      plainBeforeLast = hasPlain;
      lastValueStart = value.length;
      lastUnit = at;
      lastQuoted = quoted;
      value += unit;
      if (quoted) hasQuoted = true;
      else hasPlain = true;
    };
    while (this.pos < text.length) {
      const c = text[this.pos];
      if (RUN_STOPS.has(c)) break;
      if (c === '\\') {
        const n = text[this.pos + 1];
        if (n === undefined) {
          add('\\', this.pos, false);
          this.pos++;
          continue;
        }
        if (n === 'Q') {
          const at = this.pos;
          this.pos += 2;
          const end = this.nextIndexOf('\\E', this.pos);
          const stop = end < 0 ? text.length : end;
          for (const ch of text.slice(this.pos, stop)) add(QUOTE_META.has(ch) ? '\\' + ch : ch, at, true);
          this.pos = end < 0 ? text.length : end + 2;
          continue;
        }
        if (ESCAPE_STARTS.has(n)) break;
        const pair = '\\' + this.codePointAt(this.pos + 1);
        add(pair, this.pos, false);
        this.pos += pair.length;
        continue;
      }
      const ch = this.codePointAt(this.pos);
      add(ch, this.pos, false);
      this.pos += ch.length;
    }
    if (value === '') return null;
    if (this.quantifierAhead() && lastValueStart > 0) {
      const head = makeCharacter('literal', value.slice(0, lastValueStart), false, hasQuoted ? null : text.slice(start, lastUnit));
      if (hasQuoted && !plainBeforeLast) head.quoted = true;
      if (lastQuoted) {
        // The run ends inside \Q…\E: the quantified character follows the
        // rest of the run as a node of its own.
        const tail = makeCharacter('literal', value.slice(lastValueStart));
        tail.quoted = true;
        tail.quantifier = this.parseQuantifier();
        this.queued = tail;
      } else {
        // Let the next atom read the last character with its quantifier.
        this.pos = lastUnit;
      }
      return head;
    }
    if (this.quantifierAhead()) {
      const node = makeCharacter('literal', value);
      if (lastQuoted) node.quoted = true;
      return this.finish(node, start);
    }
    const node = makeCharacter('literal', value, false, text.slice(start, this.pos));
    if (hasQuoted && !hasPlain) node.quoted = true;
    return node;
  }

  private parseEscape(): RegexNode {
    const text = this.text;
    const start = this.pos;
    const n = text[this.pos + 1];
    this.pos += 2;
    if ('dws'.includes(n)) return this.finish(makeCharacter('escape', n), start);
    if ('DWS'.includes(n)) return this.finish(makeCharacter('escape', n.toLowerCase(), true), start);
    if (n in ANCHOR_ESCAPES) return makeAnchor(ANCHOR_ESCAPES[n], text.slice(start, this.pos));
    if ('RXtnrvf'.includes(n)) return this.finish(makeCharacter('escape', n), start);
    const code = this.readCodeEscape(n);
    if (code !== null) return this.finish(makeCharacter('escape', code), start);
    if (isDigit(n)) {
      let digits = n;
      while (isDigit(text[this.pos])) digits += text[this.pos++];
      return this.finish(makeBackReference(parseInt(digits, 10)), start);
    }
    if (n === 'k') {
      const open = text[this.pos];
      const closer = open === '<' ? '>' : open === "'" ? "'" : open === '{' ? '}' : '';
      if (closer) {
        const end = this.nextIndexOf(closer, this.pos + 1);
        if (end >= 0) {
          const name = text.slice(this.pos + 1, end);
          this.pos = end + 1;
          return this.finish(makeBackReference(name), start);
        }
      }
    } else if (n === 'p' || n === 'P') {
      const prop = this.readProperty(n === 'P');
      if (prop) return this.finish(prop, start);
    }
    // \k, \x, \u, \c, \p, \P without what they need: the pair as a literal.
    return this.finish(makeCharacter('literal', '\\' + n), start);
  }

  /**
   * After the letter of an escape that spells one character by its code: the
   * escape's value, or null (position unchanged) when what it needs is
   * missing. \x takes two hex digits, \u four, either a braced number
   * (\x{263A}), \c a letter, and \0 up to two more octal digits (\012 is a
   * line feed).
   */
  private readCodeEscape(n: string): string | null {
    const text = this.text;
    const take = (allowed: RegExp, most: number): string => {
      let digits = '';
      while (digits.length < most && allowed.test(text[this.pos] ?? '')) digits += text[this.pos++];
      return digits;
    };
    if (n === '0') return '0' + take(/[0-7]/, 2);
    if (n === 'x' || n === 'u') {
      if (text[this.pos] === '{') {
        const end = this.nextIndexOf('}', this.pos + 1);
        if (end < 0) return null;
        const braced = text.slice(this.pos, end + 1);
        // \x{2,5} is x repeated where \x is no escape; \x{…} holds hex digits.
        if (n === 'x' && !/^\{[0-9A-Fa-f]+\}$/.test(braced)) return null;
        this.pos = end + 1;
        return n + braced;
      }
      const digits = take(HEX, n === 'x' ? 2 : 4);
      return digits ? n + digits : null;
    }
    if (n === 'c' && /^[A-Za-z]$/.test(text[this.pos] ?? '')) return 'c' + text[this.pos++];
    return null;
  }

  /** At the `{` after \p or \P: the property node, or null (position unchanged). */
  private readProperty(negated: boolean): RegexNode | null {
    if (this.text[this.pos] !== '{') return null;
    const end = this.nextIndexOf('}', this.pos + 1);
    if (end < 0) return null;
    const name = this.text.slice(this.pos + 1, end);
    this.pos = end + 1;
    const { property, value } = classifyUnicodeProperty(name);
    return makeUnicodeProperty(name, negated, property, value);
  }

  private parseClass(): RegexNode {
    const text = this.text;
    const start = this.pos;
    this.pos++;
    this.enter();
    let negated = false;
    if (text[this.pos] === '^') {
      negated = true;
      this.pos++;
    }
    const members: RegexNode[] = [];
    if (text[this.pos] === ']') {
      members.push(makeCharacter('literal', ']', false, ']'));
      this.pos++;
    }
    while (this.pos < text.length && text[this.pos] !== ']') members.push(this.parseClassMember());
    if (text[this.pos] === ']') this.pos++;
    else this.unclosed++;
    this.depth--;
    return this.finish(makeClass(members, negated), start);
  }

  private parseClassMember(): RegexNode {
    const text = this.text;
    const start = this.pos;
    const c = text[this.pos];
    const slice = (): string => text.slice(start, this.pos);
    if (c === '[' && text[this.pos + 1] === ':') {
      const end = this.nextIndexOf(':]', this.pos + 2);
      if (end >= 0) {
        const neg = text[this.pos + 2] === '^';
        const name = text.slice(this.pos + (neg ? 3 : 2), end);
        this.pos = end + 2;
        return makePosix(name, neg, slice());
      }
    }
    if (c === '-' && text[this.pos + 1] === '[') {
      const end = this.nextIndexOf(']', this.pos + 2);
      if (end >= 0) {
        this.pos = end + 1;
        return makeCharacter('literal', slice(), false, slice());
      }
    }
    if (c === '\\' && this.pos + 1 < text.length) {
      const n = this.codePointAt(this.pos + 1);
      if (n === 'p' || n === 'P') {
        this.pos += 2;
        const prop = this.readProperty(n === 'P');
        if (prop) {
          prop.originalText = slice();
          return prop;
        }
        this.pos = start;
      }
      this.pos += 2;
      const code = this.readCodeEscape(n);
      if (code !== null) return makeCharacter('escape', code, false, slice());
      this.pos = start + 1 + n.length;
      return makeCharacter('escape', n, NEGATED_CLASS_ESCAPES.has(n), slice());
    }
    const first = this.codePointAt(this.pos);
    const dash = this.pos + first.length;
    if (text[dash] === '-' && dash + 1 < text.length && text[dash + 1] !== ']' && text[dash + 1] !== '\\') {
      const to = this.codePointAt(dash + 1);
      this.pos = dash + 1 + to.length;
      return makeRange(first, to, slice());
    }
    if (this.startsWith('&&[')) {
      const end = this.nextIndexOf(']', this.pos + 3);
      this.pos = end < 0 ? text.length : end;
      return makeCharacter('literal', slice(), false, slice());
    }
    this.pos += first.length;
    return makeCharacter('literal', first, false, first);
  }

  private parseGroup(flagScopeIsBranch: boolean): RegexNode | null {
    const text = this.text;
    const start = this.pos;
    this.pos++;
    this.enter();
    try {
      if (text[this.pos] !== '?') {
        const children = this.parseSequence();
        this.close();
        return this.finish(makeGroup('capturing', children), start);
      }
      this.pos++;
      return this.parseExtendedGroup(start, flagScopeIsBranch);
    } finally {
      this.depth--;
    }
  }

  private simpleGroup(kind: GroupKind, start: number, skip: number, name = ''): GroupNode {
    this.pos += skip;
    const children = this.parseSequence(kind !== 'branchReset');
    this.close();
    return this.finish(makeGroup(kind, children, name), start);
  }

  private lookaround(kind: 'lookahead' | 'lookbehind', negated: boolean, start: number, skip: number): LookaroundNode {
    this.pos += skip;
    const children = this.parseSequence();
    this.close();
    return makeLookaround(kind, negated, children, this.text.slice(start, this.pos));
  }

  /** A name running up to `closer`; null when the closer never comes. */
  private nameUpTo(closer: string, from: number): string | null {
    const end = this.nextIndexOf(closer, from);
    if (end < 0) return null;
    this.pos = end + 1;
    return this.text.slice(from, end);
  }

  private callOrRef(from: number, start: number, mode: 'pattern' | undefined): RegexNode {
    const end = this.nextIndexOf(')', from);
    const stop = end < 0 ? this.text.length : end;
    const name = this.text.slice(from, stop);
    this.pos = stop;
    this.close();
    const node = makeBackReference(name);
    if (mode) node.mode = mode;
    return this.finish(node, start);
  }

  /** After `(?`. Openers are tried in a fixed order; the first that fits wins. */
  private parseExtendedGroup(start: number, flagScopeIsBranch: boolean): RegexNode | null {
    const text = this.text;
    const p = this.pos;
    const c = text[p];

    if (c === '#') {
      const end = this.nextIndexOf(')', p);
      this.pos = end < 0 ? text.length : end;
      this.close();
      return null;
    }

    LETTERS_AND_HYPHENS.lastIndex = p;
    const run = LETTERS_AND_HYPHENS.exec(text);
    if (run) {
      const after = text[p + run[0].length];
      INLINE_FLAGS.lastIndex = p;
      const flags = INLINE_FLAGS.exec(text);
      if ((after === ')' || after === ':') && flags && flags[0].length === run[0].length) {
        const hyphen = run[0].indexOf('-');
        const on = hyphen < 0 ? run[0] : run[0].slice(0, hyphen);
        const off = hyphen < 0 ? '' : run[0].slice(hyphen + 1);
        this.pos = p + run[0].length + 1;
        let group: GroupNode;
        if (after === ':') {
          const children = this.parseSequence();
          this.close();
          group = this.finish(makeGroup('nonCapturing', children), start);
        } else {
          const children = flagScopeIsBranch ? this.parseBranch(false) : this.parseSequence();
          group = makeGroup('nonCapturing', children);
          if (flagScopeIsBranch) this.branchFlags.push({ on, off });
        }
        if (on) group.flagsOn = on;
        if (off) group.flagsOff = off;
        return group;
      }
    }

    if (c === ':') return this.simpleGroup('nonCapturing', start, 1);
    if (c === '~') return this.simpleGroup('absent', start, 1);
    if (c === '>') return this.simpleGroup('atomic', start, 1);
    if (c === '|') return this.simpleGroup('branchReset', start, 1);
    if (c === '(') {
      const cond = this.parseConditional(start);
      if (cond) return cond;
    }
    if (isDigit(c)) {
      let q = p;
      while (isDigit(text[q])) q++;
      if (text[q] === ')') {
        this.pos = q + 1;
        const node = makeBackReference(parseInt(text.slice(p, q), 10));
        node.mode = 'pattern';
        return this.finish(node, start);
      }
    }
    if (this.startsWith('R)', p)) {
      this.pos = p + 2;
      const node = makeBackReference(0);
      node.mode = 'pattern';
      return this.finish(node, start);
    }
    if (c === '&') return this.callOrRef(p + 1, start, 'pattern');
    if (this.startsWith('P>', p)) return this.callOrRef(p + 2, start, 'pattern');
    if (c === '=') return this.lookaround('lookahead', false, start, 1);
    if (c === '!') return this.lookaround('lookahead', true, start, 1);
    if (c === '<') {
      if (this.startsWith('<=', p)) return this.lookaround('lookbehind', false, start, 2);
      if (this.startsWith('<!', p)) return this.lookaround('lookbehind', true, start, 2);
      if (this.startsWith('<-', p)) {
        const name = this.nameUpTo('>', p + 2);
        if (name !== null) return this.simpleGroup('balancing', start, 0, name);
      } else {
        const name = this.nameUpTo('>', p + 1);
        if (name !== null) return this.simpleGroup('named', start, 0, name);
      }
      this.pos = p;
    }
    if (this.startsWith('P<', p)) {
      const name = this.nameUpTo('>', p + 2);
      if (name !== null) return this.simpleGroup('named', start, 0, name);
      this.pos = p;
    }
    if (c === "'") {
      const balancing = text[p + 1] === '-';
      const name = this.nameUpTo("'", p + (balancing ? 2 : 1));
      if (name !== null) return this.simpleGroup(balancing ? 'balancing' : 'named', start, 0, name);
      this.pos = p;
    }
    if (this.startsWith('P=', p)) return this.callOrRef(p + 2, start, undefined);
    return this.simpleGroup('nonCapturing', start, 0);
  }

  /** At the `(` of `(?(`; null (position restored) when no condition is read. */
  private parseConditional(start: number): RegexNode | null {
    const text = this.text;
    const condStart = this.pos;
    this.pos++;
    let condition: Condition | null = null;
    const look: [string, 'lookahead' | 'lookbehind', boolean][] = [
      ['?=', 'lookahead', false], ['?!', 'lookahead', true], ['?<=', 'lookbehind', false], ['?<!', 'lookbehind', true],
    ];
    const lk = look.find(([t]) => this.startsWith(t));
    if (lk) {
      this.enter();
      this.pos += lk[0].length;
      const children = this.parseSequence();
      this.close();
      this.depth--;
      condition = { kind: 'lookaround', node: makeLookaround(lk[1], lk[2], children) };
    } else {
      const c = text[this.pos];
      if (isDigit(c)) {
        let q = this.pos;
        while (isDigit(text[q])) q++;
        condition = { kind: 'groupRef', ref: parseInt(text.slice(this.pos, q), 10) };
        this.pos = q;
      } else if (c === '<') {
        const name = this.nameUpTo('>', this.pos + 1);
        if (name !== null) condition = { kind: 'groupRef', ref: name, nameSyntax: 'angleBracket' };
      } else if (c === 'R' && (text[this.pos + 1] === ')' || text[this.pos + 1] === '&' || isDigit(text[this.pos + 1]))) {
        const n = text[this.pos + 1];
        if (n === ')') {
          this.pos++;
          condition = { kind: 'recursion', ref: null };
        } else if (n === '&') {
          const end = this.nextIndexOf(')', this.pos + 2);
          const stop = end < 0 ? text.length : end;
          condition = { kind: 'recursion', ref: text.slice(this.pos + 2, stop) };
          this.pos = stop;
        } else {
          let q = this.pos + 1;
          while (isDigit(text[q])) q++;
          condition = { kind: 'recursion', ref: parseInt(text.slice(this.pos + 1, q), 10) };
          this.pos = q;
        }
      } else if (c !== undefined && /[A-Za-z_]/.test(c)) {
        let q = this.pos;
        while (isWord(text[q])) q++;
        condition = { kind: 'groupRef', ref: text.slice(this.pos, q), nameSyntax: 'bare' };
        this.pos = q;
      }
      if (condition && text[this.pos] === ')') {
        this.pos++;
      } else {
        this.pos = condStart;
        return null;
      }
    }
    // A conditional's branches end at its "|", so flags set inside them stay there.
    const outer = this.branchFlags;
    this.branchFlags = [];
    const yes = this.parseBranch(false);
    let no: RegexNode[] | undefined;
    if (text[this.pos] === '|') {
      this.pos++;
      no = this.parseBranch(false);
    }
    this.branchFlags = outer;
    this.close();
    return this.finish(makeConditional(condition, yes, no), start);
  }
}

/**
 * Whether `text` starts with a quantifier as the parser reads one after
 * something it can repeat (`*`, `+?`, `{2}`, `{2,}`, but not `{x}` or `{2,x}`).
 */
export function startsWithQuantifier(text: string): boolean {
  return new Parser(text).parseQuantifier() !== null;
}

interface FlagPair {
  on: string;
  off: string;
}

function flagGroup(children: RegexNode[], flags: FlagPair): GroupNode {
  const group = makeGroup('nonCapturing', children);
  if (flags.on) group.flagsOn = flags.on;
  if (flags.off) group.flagsOff = flags.off;
  return group;
}

/**
 * The text as the parser reads it. A leading inline flag group holding x
 * gives up the x (its other flags stay) and makes the rest verbose; verbose
 * text, or text that looks verbose, loses its blanks and # comments.
 */
export function verboseSource(text: string, flags: readonly string[]): string {
  let source = text;
  let verbose = flags.includes('x');
  const lead = /^\(\?([A-Za-z]+)\)/.exec(source);
  if (lead && lead[1].includes('x')) {
    const others = lead[1].replace(/x/g, '');
    source = (others ? `(?${others})` : '') + source.slice(lead[0].length);
    verbose = true;
  }
  return verbose || looksVerbose(source) ? stripVerbose(source) : source;
}

export function parsePattern(text: string, flags: readonly string[] = [], flavor = 'javascript'): RegexModel {
  if (text.length > MAX_PATTERN_LENGTH) {
    throw new PatternLimitError(`Pattern too large (${text.length} chars, limit ${MAX_PATTERN_LENGTH})`);
  }
  const parser = new Parser(verboseSource(text, flags));
  const body = parser.parseSequence();
  return { body, flags: [...flags], flavor, unclosedCount: parser.unclosed, originalText: text };
}
