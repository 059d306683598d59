// Writes a syntax tree back as pattern text in one flavour's spelling. The
// parser reads the union of all spellings, so the only per-flavour choices
// here are named groups and references, \Q…\E quoting and script names.
import { flavorInfo } from './flavors';
import { startsWithQuantifier } from './parser';
import type { CharacterNode, Condition, ChoiceNode, GroupNode, Quantifier, RegexModel, RegexNode, UnicodePropertyNode } from './types';

export type GenResult = { kind: 'native' | 'emulate'; source: string } | { kind: 'unsupported'; error: string };

export interface ConstructHandler {
  id: string;
  category: string;
  label: string;
  kind: string;
  tryParse?: (text: string) => RegexNode | null | undefined;
  gen: (node: RegexNode, flavor: string) => GenResult;
  describe?: unknown;
  explainNode?: unknown;
  canvasLabel?: unknown;
  capabilities?: unknown;
  samples?: unknown;
}

export class UnsupportedConstructError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'UnsupportedConstructError';
  }
}

const handlers = new Map<string, ConstructHandler>();

export const constructRegistry = {
  register(handler: ConstructHandler): void {
    if (handlers.has(handler.kind)) {
      throw new Error(`Duplicate feature handler for kind "${handler.kind}": ${handler.id}`);
    }
    handlers.set(handler.kind, handler);
  },
  unregister(kind: string): void {
    handlers.delete(kind);
  },
  get(kind: string): ConstructHandler | undefined {
    return handlers.get(kind);
  },
  all(): ConstructHandler[] {
    return [...handlers.values()];
  },
  clear(): void {
    handlers.clear();
  },
};

const ANCHOR_TEXT: Record<string, string> = {
  start: '^', end: '$', wordBoundary: '\\b', nonWordBoundary: '\\B', startOfString: '\\A', endOfString: '\\Z',
  endOfStringOnly: '\\z', matchStart: '\\G', matchReset: '\\K',
};

export function registerBuiltinHandlers(): void {
  if (handlers.has('anchor')) return;
  constructRegistry.register({
    id: 'anchor',
    category: 'anchor',
    kind: 'anchor',
    label: 'Anchor / boundary',
    gen: (node) => ({ kind: 'native', source: node.type === 'anchor' ? ANCHOR_TEXT[node.kind] ?? '' : '' }),
  });
}
registerBuiltinHandlers();

export const QUOTING_FLAVORS: ReadonlySet<string> = new Set(['java', 'csharp', 'perl', 'php', 'ruby', 'scala', 'kotlin', 'groovy', 'clojure']);
const NAMED_P_FLAVORS = new Set(['python', 'go', 'rust']);
const QUOTED_META = /\\([.[\]{}()*+?|^$\\])/g;

export function quantifierText(q: Quantifier | null | undefined): string {
  if (!q) return '';
  let text: string;
  if (q.kind === 'range') {
    const min = q.min ?? 0;
    if (q.max === undefined || q.max === null) text = `{${min},}`;
    else if (min === q.max) text = `{${min}}`;
    else text = `{${min},${q.max}}`;
  } else {
    text = q.kind;
  }
  if (q.lazy) return text + '?';
  if (q.possessive) return text + '+';
  return text;
}

/** More than one character (a backslash pair counts as one)? */
function isMultiUnit(value: string): boolean {
  let units = 0;
  for (let i = 0; i < value.length; ) {
    const step = value[i] === '\\' ? 1 : 0;
    const cp = value.codePointAt(i + step);
    i += step + (cp !== undefined && cp > 0xffff ? 2 : 1);
    if (++units > 1) return true;
  }
  return false;
}

/**
 * Whether a literal is written in a group of its own: a quantifier after a run
 * of several characters binds to its last one only, and after no character at
 * all it would bind to whatever stands before.
 */
export function literalGrouped(node: CharacterNode): boolean {
  return node.kind === 'literal' && !!node.quantifier && (node.value === '' || isMultiUnit(node.value));
}

function characterText(node: CharacterNode, flavor: string, spelling = node.value): string {
  const q = quantifierText(node.quantifier);
  if (node.kind === 'dot') return '.' + q;
  if (node.kind === 'escape') {
    const v = node.value;
    if (v === 'd' || v === 'w' || v === 's') return '\\' + (node.negated ? v.toUpperCase() : v) + q;
    return '\\' + v + q;
  }
  const text = node.quoted && QUOTING_FLAVORS.has(flavor)
    ? '\\Q' + node.value.replace(QUOTED_META, '$1') + '\\E'
    : spelling;
  if (literalGrouped(node)) return `(?:${text})${q}`;
  return text + q;
}

function propertyText(node: UnicodePropertyNode, flavor: string): string {
  let content: string;
  if (node.property === null || node.value === null) content = node.name;
  else if (node.property === 'General_Category') content = node.value;
  else if (node.property === 'Script' || node.property === 'Script_Extensions') {
    const style = flavorInfo(flavor)?.unicodeScriptStyle ?? 'short';
    content = style === 'long' ? `${node.property}=${node.value}` : style === 'dotnet' ? `Is${node.value}` : node.value;
  } else {
    // Flavour spellings exist only for scripts; any other property (Block,
    // binary properties written with "=") keeps the name it was written with.
    content = node.name;
  }
  return `\\${node.negated ? 'P' : 'p'}{${content}}`;
}

function conditionText(c: Condition, flavor: string): string {
  switch (c.kind) {
    case 'groupRef':
      if (typeof c.ref === 'number') return `(${c.ref})`;
      return c.nameSyntax === 'bare' ? `(${c.ref})` : `(<${c.ref}>)`;
    case 'recursion':
      if (c.ref === null) return '(R)';
      return typeof c.ref === 'number' ? `(R${c.ref})` : `(R&${c.ref})`;
    case 'lookaround':
      return nodeText(c.node, flavor, 1);
  }
}

/**
 * An escape written at its full length, which ends by itself: \x4 as \x04,
 * \u12 as \u0012, \0 as \x00 and \07 as \x07. A class cannot group a member, so this is
 * how a member that would run on into the next one is written there.
 */
function fullLengthEscape(value: string): string {
  if (/^0[0-7]?$/.test(value)) return 'x' + ('0' + value).slice(-2);
  const hex = /^([xu])([0-9a-fA-F]+)$/.exec(value);
  return hex ? hex[1] + hex[2].padStart(hex[1] === 'x' ? 2 : 4, '0') : value;
}

/**
 * The value a character member of a class is written with: an escape that
 * would run on into the next member at its full length, and a backslash kept
 * from the end of an unclosed class doubled, since it would escape the ].
 */
export function classMemberValue(node: CharacterNode, runsOn: boolean): string {
  if (node.kind === 'escape') return runsOn ? fullLengthEscape(node.value) : node.value;
  return node.value === '\\' ? '\\\\' : node.value;
}

function classMemberText(node: RegexNode, flavor: string, runsOn: boolean): string {
  if (node.type !== 'character') return nodeText(node, flavor, 1);
  const v = node.value;
  if (node.kind !== 'escape') return classMemberValue(node, runsOn);
  if (v.length === 1 && 'dwshv'.includes(v)) return '\\' + (node.negated ? v.toUpperCase() : v);
  return '\\' + classMemberValue(node, runsOn);
}

/**
 * The number of siblings a node of `list` counts for grouping: in a list where
 * a bare alternation would leak past its end (`fenced`, a conditional's
 * branch) a choice is always grouped.
 */
export function siblingCount(list: readonly RegexNode[], fenced = false): number {
  return fenced ? Math.max(list.length, 2) : list.length;
}

/**
 * Whether `node`, written bare, would read on into the text of the node after
 * it: a numbered reference takes a following digit into its number (\1 then 0
 * reads as \10), a short hex escape a following hex digit (\x4 then 1 reads as
 * \x41) and \0 or \07 a following digit (an octal escape of up to three digits). Such a node is written in
 * a group of its own, which every flavour with these escapes reads.
 */
export function runsOnInto(node: RegexNode, next: RegexNode | undefined, flavor: string): boolean {
  if (!next || node.quantifier) return false;
  let follows: RegExp;
  if (node.type === 'backReference' && node.mode !== 'pattern' && typeof node.ref === 'number') follows = /^\d/;
  else if (node.type === 'character' && node.kind === 'escape' && /^(?:x[0-9a-fA-F]|u[0-9a-fA-F]{1,3})$/.test(node.value)) follows = /^[0-9a-fA-F]/;
  else if (node.type === 'character' && node.kind === 'escape' && /^0[0-7]?$/.test(node.value)) follows = /^\d/;
  else return false;
  return follows.test(nodeText(next, flavor, 1));
}

/** Whether a literal's value ends in a backslash that escapes nothing (`a\` typed at the very end). */
function endsInLoneBackslash(value: string): boolean {
  for (let i = 0; i < value.length; ) {
    if (value[i] !== '\\') i += value.codePointAt(i)! > 0xffff ? 2 : 1;
    else if (i + 1 === value.length) return true;
    else i += value.codePointAt(i + 1)! > 0xffff ? 3 : 2;
  }
  return false;
}

const STRAY_REPEATS = new Set(['*', '+', '?', '{']);

/**
 * Nodes the parser never gives a quantifier: an anchor, a look-around, and
 * a `]` or `}` that closes nothing (a single-character literal of its own).
 * A `*`, `+`, `?` or `{` after one of them was typed bare, and the engines
 * read it as repeating that node (`a]+`, `x}{2}`, `(?=a)?b`, the `]` that
 * ends a Java or Ruby nested class), so it is written bare again.
 */
function takesNoQuantifier(node: RegexNode): boolean {
  if (node.type === 'anchor' || node.type === 'lookaround') return true;
  return node.type === 'character' && node.kind === 'literal' && !node.quoted && (node.value === ']' || node.value === '}');
}

/**
 * The value of the literal at `i` in `list` as it is written there. The parser
 * keeps `*`, `+`, `?` and `{` bare as literals where they repeat nothing (`*a`,
 * `^?x`, `id{x}`) and a backslash at the very end of the text as a literal
 * too. Once a neighbour changes, the bare character could repeat the node
 * before it (`y?x`, `id{2}`) and the backslash could escape what now follows
 * (`a\d`), so there they are escaped; where they still mean what they meant
 * they stay as typed. `followed`: whether any text comes after the list.
 */
export function literalSpelling(list: readonly RegexNode[], i: number, flavor: string, followed: boolean): string {
  const node = list[i] as CharacterNode;
  const value = node.value;
  if (node.quoted) return value;
  if (STRAY_REPEATS.has(value)) {
    // Nothing stands before it to repeat, or a node the parser never gives
    // a quantifier; a { repeats only what forms {2} or {1,3}.
    const prev = list[i - 1];
    const repeats = !!node.quantifier
      || (prev !== undefined && !takesNoQuantifier(prev) && (value !== '{' || startsWithQuantifier(value + textAfter(list, i, flavor))));
    return repeats ? '\\' + value : value;
  }
  if (endsInLoneBackslash(value) && (!!node.quantifier || followed || i < list.length - 1)) return value + '\\';
  return value;
}

/** The written text after `list[i]`, up to the first `}` (all a `{` there can take). */
function textAfter(list: readonly RegexNode[], i: number, flavor: string): string {
  let out = '';
  for (let j = i + 1, closed = false; j < list.length && !closed; j++) {
    const text = nodeText(list[j], flavor, list.length);
    out += text;
    closed = text.includes('}');
  }
  return out;
}

function listText(list: RegexNode[], flavor: string, fenced = false, followed = true): string {
  let out = '';
  const siblings = siblingCount(list, fenced);
  list.forEach((node, i) => {
    const last = i === list.length - 1;
    let text: string;
    if (node.type === 'character' && node.kind === 'literal') text = characterText(node, flavor, literalSpelling(list, i, flavor, followed));
    else if (node.type === 'choice') text = choiceText(node, flavor, siblings, followed || !last);
    else text = nodeText(node, flavor, siblings);
    out += runsOnInto(node, list[i + 1], flavor) ? `(?:${text})` : text;
  });
  return out;
}

/** Whether a choice is written in a group: quantified, or with siblings its branches would swallow. */
export function choiceGrouped(node: ChoiceNode, siblings: number): boolean {
  return !!node.quantifier || siblings > 1;
}

function choiceText(node: ChoiceNode, flavor: string, siblings: number, followed = true): string {
  const grouped = choiceGrouped(node, siblings);
  const last = node.branches.length - 1;
  const inner = node.branches.map((b, i) => listText(b, flavor, false, grouped || followed || i < last)).join('|');
  if (grouped) return `(?:${inner})${quantifierText(node.quantifier)}`;
  return inner;
}

/** The opening of a group, up to its first child. */
export function groupOpening(node: GroupNode, flavor: string): string {
  switch (node.kind) {
    case 'capturing': return '(';
    case 'nonCapturing':
      return node.flagsOn || node.flagsOff ? `(?${node.flagsOn ?? ''}${node.flagsOff ? '-' + node.flagsOff : ''}:` : '(?:';
    case 'named': return NAMED_P_FLAVORS.has(flavor) ? `(?P<${node.name}>` : `(?<${node.name}>`;
    case 'atomic': return '(?>';
    case 'branchReset': return '(?|';
    case 'balancing': return `(?<-${node.name}>`;
    case 'absent': return '(?~';
    default: return '(';
  }
}

function nodeText(node: RegexNode, flavor: string, siblings: number): string {
  const handler = handlers.get(node.type);
  if (handler) {
    const r = handler.gen(node, flavor);
    if (r.kind === 'unsupported') throw new UnsupportedConstructError(r.error);
    return r.source;
  }
  switch (node.type) {
    case 'character':
      return characterText(node, flavor);
    case 'group':
      return groupOpening(node, flavor) + listText(node.children, flavor) + ')' + quantifierText(node.quantifier);
    case 'choice':
      return choiceText(node, flavor, siblings);
    case 'anchor':
      return ANCHOR_TEXT[node.kind] ?? '';
    case 'lookaround':
      return `(?${node.kind === 'lookbehind' ? '<' : ''}${node.negated ? '!' : '='}${listText(node.children, flavor)})`;
    case 'backReference': {
      const q = quantifierText(node.quantifier);
      if (node.mode === 'pattern') {
        if (typeof node.ref === 'string') return `(?&${node.ref})${q}`;
        return (node.ref === 0 ? '(?R)' : `(?${node.ref})`) + q;
      }
      if (typeof node.ref === 'string') return (flavor === 'python' ? `(?P=${node.ref})` : `\\k<${node.ref}>`) + q;
      return `\\${node.ref}${q}`;
    }
    case 'conditional': {
      let text = '(?' + conditionText(node.condition, flavor) + listText(node.yesBranch, flavor, true);
      if (node.noBranch) text += '|' + listText(node.noBranch, flavor, true);
      return text + ')' + quantifierText(node.quantifier);
    }
    case 'class':
      return '[' + (node.negated ? '^' : '') + node.children.map((m, i) => classMemberText(m, flavor, runsOnInto(m, node.children[i + 1], flavor))).join('') + ']'
        + quantifierText(node.quantifier);
    case 'range':
      return `${node.from}-${node.to}`;
    case 'posix':
      return `[:${node.negated ? '^' : ''}${node.name}:]`;
    case 'unicodeProperty':
      return propertyText(node, flavor) + quantifierText(node.quantifier);
    default:
      throw new Error(`gen(): unhandled node type ${JSON.stringify(node)}`);
  }
}

export function generateNode(node: RegexNode, flavor = 'javascript'): string {
  return nodeText(node, flavor, 1);
}

/**
 * The group of flags that holds the whole pattern, where the flavour has no
 * scoped `(?i:…)` and takes flags only at the very start: the parser reads a
 * leading `(?n)` as such a group around the rest, which is written back as
 * `(?n)` there. Null where the body is anything else or the flavour scopes flags.
 */
export function leadingFlagGroup(body: readonly RegexNode[], flavor: string): GroupNode | null {
  const only = body.length === 1 ? body[0] : undefined;
  if (only?.type !== 'group' || only.kind !== 'nonCapturing' || only.quantifier || !(only.flagsOn || only.flagsOff)) return null;
  return flavorInfo(flavor)?.scopedFlags === false ? only : null;
}

/** A flag group's flags as they stand at the start of a pattern: `(?n)`. */
export function leadingFlagsText(group: GroupNode, flavor: string): string {
  return groupOpening(group, flavor).slice(0, -1) + ')';
}

export function generateBody(model: Pick<RegexModel, 'body' | 'flavor'>): string {
  const lead = leadingFlagGroup(model.body, model.flavor);
  if (lead) return leadingFlagsText(lead, model.flavor) + listText(lead.children, model.flavor, false, false);
  return listText(model.body, model.flavor, false, false);
}

export function patternText(model: RegexModel): string {
  return model.originalText !== null && model.originalText !== undefined ? model.originalText : generateBody(model);
}
