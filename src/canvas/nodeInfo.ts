// What the canvas shows for a node, derived from the node alone: its colour
// key, its help topic, its type name, its pill label in both label modes and
// the text of its quantifier badge. Pure: no React, no store.
import { lookupMessage as t } from '../i18n/catalog';
import { walkNodes } from '../model/tree';
import { helpTopicOf as modelHelpTopicOf } from '../model/nodeHelpTopic';
import type {
  AnchorNode, CharacterNode, ConditionalNode, GroupNode, LookaroundNode, Quantifier, RegexNode,
} from '../model/types';

/** The colour keys; canvas.css gives each its block and token colours. */
export const BLOCK_KINDS = [
  'literal', 'escape', 'dot', 'word', 'wordNeg', 'digit', 'digitNeg', 'space', 'spaceNeg', 'class',
  'anchorStart', 'anchorEnd', 'anchorBoundary', 'anchorBoundaryNeg', 'group', 'choice', 'lookaround',
  'backref', 'quantifier',
] as const;

export type BlockKind = (typeof BLOCK_KINDS)[number];

export type LabelMode = 'descriptive' | 'compact';

const SPACE_ESCAPES = new Set(['s', 't', 'n', 'r', 'f', '0', 'h', 'v', 'R']);

/** The escape's letter, lower-cased for the negated shorthand spellings (\D, \W, \S, \H, \V). */
export function escapeLetter(node: CharacterNode): string {
  const v = node.value;
  if (v.length === 1 && 'DWSHV'.includes(v)) return v.toLowerCase();
  return v;
}

export function isNegatedEscape(node: CharacterNode): boolean {
  if (node.kind !== 'escape') return false;
  const v = node.value;
  if (v.startsWith('P{')) return true;
  return node.negated || (v.length === 1 && 'DWSHV'.includes(v));
}

function isPropertyEscape(v: string): boolean {
  return /^[pP]\{/.test(v);
}

export function blockKindOf(node: RegexNode): BlockKind {
  switch (node.type) {
    case 'character': {
      if (node.kind === 'literal') return 'literal';
      if (node.kind === 'dot') return 'dot';
      const v = node.value;
      if (isPropertyEscape(v)) return 'class';
      const letter = escapeLetter(node);
      if (letter === 'w') return 'word';
      if (letter === 'd') return 'digit';
      if (SPACE_ESCAPES.has(letter)) return 'space';
      if (v === 'X') return 'dot';
      return 'literal';
    }
    case 'anchor':
      if (node.kind === 'start' || node.kind === 'startOfString' || node.kind === 'matchStart') return 'anchorStart';
      if (node.kind === 'end' || node.kind === 'endOfString' || node.kind === 'endOfStringOnly') return 'anchorEnd';
      return 'anchorBoundary';
    case 'group':
      return 'group';
    case 'choice':
    case 'conditional':
      return 'choice';
    case 'lookaround':
      return 'lookaround';
    case 'backReference':
      return 'backref';
    default:
      return 'class';
  }
}

/** The help panel's topic for the node; every node has one. */
export function helpTopicOf(node: RegexNode): string {
  return modelHelpTopicOf(node) ?? 'escape';
}

const ANCHOR_NAMES: Record<string, string> = {
  start: 'Start of Line', end: 'End of Line', wordBoundary: 'Word Boundary', nonWordBoundary: 'Non-Word Boundary',
  startOfString: 'Start of String', endOfString: 'End of String', endOfStringOnly: 'Absolute End',
  matchStart: 'Match Start', matchReset: 'Match Reset',
};

/** The fixed English name of the node's type (context menu header, inline editor heading). */
export function nodeTypeName(node: RegexNode): string {
  switch (node.type) {
    case 'character': {
      if (node.kind === 'literal') return 'Literal';
      if (node.kind === 'dot') return 'Any Character';
      const v = node.value;
      if (isPropertyEscape(v)) return v.startsWith('P') ? 'Non-Unicode Property' : 'Unicode Property';
      if (v === 'X') return 'Grapheme';
      if (v === 'R') return 'Line Break';
      const neg = isNegatedEscape(node) ? 'Non-' : '';
      const letter = escapeLetter(node);
      if (letter === 'd') return neg + 'Digit';
      if (letter === 'w') return neg + 'Word Character';
      if (letter === 's') return neg + 'Whitespace';
      return neg + 'Escape';
    }
    case 'group':
      switch (node.kind) {
        case 'named': return 'Named Group';
        case 'atomic': return 'Atomic Group';
        case 'branchReset': return 'Branch Reset Group';
        case 'balancing': return 'Balancing Group';
        case 'nonCapturing': return node.flagsOn || node.flagsOff ? 'Scoped Flag Group' : 'Non-capturing Group';
        default: return 'Capturing Group';
      }
    case 'choice': return 'Alternation';
    case 'anchor': return ANCHOR_NAMES[node.kind] ?? 'Anchor';
    case 'lookaround':
      return `${node.negated ? 'Negative' : 'Positive'} ${node.kind === 'lookbehind' ? 'Lookbehind' : 'Lookahead'}`;
    case 'backReference': return node.mode === 'pattern' ? 'Subroutine Call' : 'Back Reference';
    case 'conditional': return 'Conditional';
    case 'class': return node.negated ? 'Negated Character Class' : 'Character Class';
    case 'range': return 'Range';
    case 'posix': return node.negated ? 'Negated POSIX Class' : 'POSIX Class';
    case 'unicodeProperty': return node.negated ? 'Non-Unicode Property' : 'Unicode Property';
  }
}

/** A literal's value with its backslash escapes removed. */
export function plainLiteral(value: string): string {
  return value.replace(/\\(.)/gsu, '$1');
}

const UNICODE_NAMES: Record<string, string> = {
  L: 'Letter', Lu: 'Uppercase Letter', Ll: 'Lowercase Letter', Lt: 'Titlecase Letter', Lm: 'Modifier Letter',
  Lo: 'Other Letter', N: 'Number', Nd: 'Decimal Digit', Nl: 'Letter Number', No: 'Other Number', P: 'Punctuation',
  Pc: 'Connector Punct', Pd: 'Dash Punct', Ps: 'Open Punct', Pe: 'Close Punct', Pi: 'Initial Punct',
  Pf: 'Final Punct', Po: 'Other Punct', S: 'Symbol', Sm: 'Math Symbol', Sc: 'Currency Symbol',
  Sk: 'Modifier Symbol', So: 'Other Symbol', Z: 'Separator', Zs: 'Space Separator', Zl: 'Line Separator',
  Zp: 'Paragraph Separator', M: 'Mark', Mn: 'Nonspacing Mark', Mc: 'Spacing Mark', Me: 'Enclosing Mark',
  C: 'Control', Cc: 'Control Char', Cf: 'Format', Cs: 'Surrogate', Co: 'Private Use', Cn: 'Unassigned',
};
const SCRIPTS = new Set([
  'Latin', 'Greek', 'Cyrillic', 'Hebrew', 'Arabic', 'Armenian', 'Georgian', 'Han', 'Hiragana', 'Katakana', 'Hangul',
  'Bopomofo', 'Devanagari', 'Bengali', 'Gujarati', 'Gurmukhi', 'Tamil', 'Telugu', 'Kannada', 'Malayalam', 'Sinhala',
  'Thai', 'Lao', 'Myanmar', 'Khmer', 'Tibetan', 'Ethiopic', 'Mongolian', 'Tifinagh',
]);

export function spelledUnicodeName(name: string): string {
  if (UNICODE_NAMES[name]) return UNICODE_NAMES[name];
  if (SCRIPTS.has(name)) return `${name} Script`;
  return name;
}

const ANCHOR_COMPACT: Record<string, string> = {
  start: '^', end: '$', wordBoundary: '\\b', nonWordBoundary: '\\b', startOfString: '\\A', endOfString: '\\Z',
  endOfStringOnly: '\\z', matchStart: '\\G', matchReset: '\\K',
};

const ESCAPE_KEYS: Record<string, string> = {
  d: 'digit', w: 'word', s: 'whitespace', h: 'horizontalWs', v: 'verticalWs', t: 'tab', n: 'newline',
  r: 'carriageReturn', f: 'formFeed', '0': 'null', X: 'grapheme', R: 'lineBreak',
};

function escapeLabel(node: CharacterNode, mode: LabelMode): string {
  const v = node.value;
  const letter = escapeLetter(node);
  const compact = '\\' + (letter.length === 1 && 'dwshv'.includes(letter) ? letter : v);
  if (mode === 'compact') return compact;
  if (ESCAPE_KEYS[letter]) return t(`canvas.escape.${ESCAPE_KEYS[letter]}`);
  if (/^x[0-9A-Fa-f]+$/.test(v)) return t('canvas.escape.hex', { hex: v.slice(1) });
  if (/^u(\{[0-9A-Fa-f]+\}|[0-9A-Fa-f]+)$/.test(v)) return t('canvas.escape.unicode', { code: v.slice(1).replace(/[{}]/g, '') });
  if (/^c.$/.test(v)) return t('canvas.escape.control', { char: v.slice(1) });
  return '\\' + v;
}

function anchorLabel(node: AnchorNode, mode: LabelMode): string {
  if (mode === 'compact') return ANCHOR_COMPACT[node.kind] ?? '^';
  const kind = node.kind === 'nonWordBoundary' ? 'wordBoundary' : node.kind;
  return t(`canvas.anchor.${kind}`);
}

/** Whether the pill gets the red "Non " prefix. */
export function hasNegationPrefix(node: RegexNode): boolean {
  switch (node.type) {
    case 'character': return isNegatedEscape(node);
    case 'anchor': return node.kind === 'nonWordBoundary';
    case 'posix':
    case 'unicodeProperty': return node.negated;
    default: return false;
  }
}

/** The label of a leaf pill (for the range pill: the three pieces joined). */
export function pillLabel(node: RegexNode, mode: LabelMode): string {
  switch (node.type) {
    case 'character':
      if (node.kind === 'literal') {
        const plain = plainLiteral(node.value);
        return mode === 'compact' ? plain : `"${plain}"`;
      }
      if (node.kind === 'dot') return mode === 'compact' ? '.' : t('canvas.literal.anyCharacter');
      if (isPropertyEscape(node.value)) {
        const name = node.value.slice(2, -1);
        return mode === 'compact' ? '\\' + node.value : t('canvas.unicode.descriptive', { name: spelledUnicodeName(name) });
      }
      return escapeLabel(node, mode);
    case 'anchor':
      return anchorLabel(node, mode);
    case 'backReference': {
      const ref = node.ref;
      if (node.mode === 'pattern') {
        if (mode === 'compact') return typeof ref === 'string' ? `(?&${ref})` : ref === 0 ? '(?R)' : `(?${ref})`;
        if (ref === 0) return t('canvas.backref.recursionWhole');
        return typeof ref === 'string'
          ? t('canvas.backref.subroutineNamed', { name: ref })
          : t('canvas.backref.subroutineNumeric', { num: ref });
      }
      if (mode === 'compact') return typeof ref === 'string' ? `\\k<${ref}>` : `\\${ref}`;
      return typeof ref === 'string' ? t('canvas.backref.named', { name: ref }) : t('canvas.backref.numeric', { num: ref });
    }
    case 'range':
      return `${node.from}–${node.to}`;
    case 'posix':
      if (mode === 'compact') return node.negated ? `[:^${node.name}:]` : `[:${node.name}:]`;
      return t('canvas.posix.descriptive', { name: node.name.charAt(0).toUpperCase() + node.name.slice(1) });
    case 'unicodeProperty':
      if (mode === 'compact') return `\\${node.negated ? 'P' : 'p'}{${node.name}}`;
      return t('canvas.unicode.descriptive', { name: spelledUnicodeName(node.name) });
    default:
      return containerLabel(node, mode);
  }
}

/** Labels of container nodes (drag previews, accessible names). */
export function containerLabel(node: RegexNode, mode: LabelMode): string {
  switch (node.type) {
    case 'group': {
      if (mode === 'compact') {
        switch (node.kind) {
          case 'named': return `(?<${node.name}>)`;
          case 'nonCapturing':
            return node.flagsOn || node.flagsOff ? `(?${node.flagsOn ?? ''}${node.flagsOff ? '-' + node.flagsOff : ''}:)` : '(?:)';
          case 'atomic': return '(?>)';
          case 'branchReset': return '(?|)';
          case 'balancing': return `(?<-${node.name}>)`;
          default: return '( )';
        }
      }
      if (node.kind === 'named') return t('canvas.group.named', { name: node.name });
      if (node.kind === 'nonCapturing') return t('canvas.group.nonCapturing');
      return t('canvas.group.capturing');
    }
    case 'choice':
      return mode === 'compact' ? '|' : t('canvas.choice.alternation');
    case 'lookaround': {
      const key = lookaroundKey(node);
      if (mode === 'compact') {
        return `(?${node.kind === 'lookbehind' ? '<' : ''}${node.negated ? '!' : '='})`;
      }
      return t(`canvas.lookaround.${key}`);
    }
    case 'class':
      if (mode === 'compact') return node.negated ? '[^ ]' : '[ ]';
      return t(node.negated ? 'canvas.class.noneOf' : 'canvas.class.oneOf').replace(/:\s*$/, '');
    case 'conditional':
      return mode === 'compact' ? '(?())' : '';
    default:
      return pillLabel(node, mode);
  }
}

function lookaroundKey(node: LookaroundNode): string {
  if (node.kind === 'lookbehind') return node.negated ? 'negativeLookbehind' : 'lookbehind';
  return node.negated ? 'negativeLookahead' : 'lookahead';
}

/** The quantifier badge's text; possessive is not shown. */
export function quantifierBadgeText(q: Quantifier): string {
  let text: string;
  if (q.kind === '?') text = t('canvas.quant.zeroOrOne');
  else if (q.kind === '*') text = t('canvas.quant.zeroOrMore');
  else if (q.kind === '+') text = t('canvas.quant.oneOrMore');
  else {
    const min = q.min ?? 0;
    if (q.max === undefined || q.max === null) text = t('canvas.quant.atLeast', { min });
    else if (q.max === min) text = t('canvas.quant.exact', { min });
    else text = t('canvas.quant.range', { min, max: q.max });
  }
  return q.lazy ? text + t('canvas.quant.lazy') : text;
}

/** Whether the node's block may show a quantifier badge. */
export function takesQuantifierBadge(node: RegexNode): boolean {
  return node.type !== 'lookaround' && node.type !== 'range' && node.type !== 'posix';
}

interface GroupIndex {
  /** Capturing groups (named ones not counted) by id, numbered from 1 in document order. */
  capturing: Map<string, number>;
  /** Names that some balancing group pops. */
  balancing: Set<string>;
}

// Every group heading of a model reads the same two facts of the whole tree;
// a canvas of hundreds of groups would walk it once per group on every
// render. Models are immutable, so one walk per model serves them all.
const groupIndexes = new WeakMap<RegexNode[], GroupIndex>();

function groupIndexOf(body: RegexNode[]): GroupIndex {
  let index = groupIndexes.get(body);
  if (index) return index;
  index = { capturing: new Map(), balancing: new Set() };
  const { capturing, balancing } = index;
  walkNodes(body, (node) => {
    if (node.type === 'group' && node.kind === 'capturing') capturing.set(node.id, capturing.size + 1);
    if (node.type === 'group' && node.kind === 'balancing') balancing.add(node.name);
    return undefined;
  });
  groupIndexes.set(body, index);
  return index;
}

/** Position of a capturing group among the model's capturing groups (named ones not counted), from 1; else 0. */
export function capturingNumber(body: RegexNode[], node: GroupNode): number {
  return node.kind === 'capturing' ? groupIndexOf(body).capturing.get(node.id) ?? 0 : 0;
}

/** Whether a named group is pushed for some balancing group of the model. */
export function pushesBalancing(body: RegexNode[], node: GroupNode): boolean {
  return node.kind === 'named' && groupIndexOf(body).balancing.has(node.name);
}

/** The heading of a group block, from the two facts of the whole model it depends on. */
export function groupHeading(node: GroupNode, num: number, balancingPush: boolean): string {
  if (node.kind === 'named' && balancingPush) return t('canvas.group.balancingPushHeading', { name: node.name });
  if (node.kind === 'named') return t('canvas.group.namedHeading', { name: node.name });
  if (node.kind === 'capturing') return t('canvas.group.capturingHeading', { num });
  if (node.kind === 'atomic') return t('canvas.group.atomicHeading');
  if (node.kind === 'branchReset') return t('canvas.group.branchResetHeading');
  if (node.kind === 'balancing') return t('canvas.group.balancingPopHeading', { name: node.name });
  const on = node.flagsOn ?? '';
  const off = node.flagsOff ?? '';
  if (on && off) return t('canvas.group.flagsBothHeading', { on, off });
  if (on) return t('canvas.group.flagsOnHeading', { on });
  if (off) return t('canvas.group.flagsOffOnlyHeading', { off });
  return t('canvas.group.nonCapturingHeading');
}

export function lookaroundHeading(node: LookaroundNode): string {
  if (node.kind === 'lookahead') return t(node.negated ? 'canvas.lookaround.notFollowedBy' : 'canvas.lookaround.followedBy');
  if (node.kind === 'lookbehind') return t(node.negated ? 'canvas.lookaround.notPrecededBy' : 'canvas.lookaround.precededBy');
  return t('canvas.lookaround.fallback');
}

export function conditionalHeading(node: ConditionalNode): string {
  const c = node.condition;
  if (c.kind === 'groupRef') {
    return typeof c.ref === 'number'
      ? t('canvas.conditional.ifGroupNumMatched', { ref: c.ref })
      : t('canvas.conditional.ifGroupNameMatched', { ref: c.ref });
  }
  if (c.kind === 'recursion') {
    return c.ref === null ? t('canvas.conditional.ifInsideRecursion') : t('canvas.conditional.ifRecursingInto', { ref: String(c.ref) });
  }
  const neg = c.node.negated ? t('canvas.conditional.negativePrefix') : '';
  const dir = t(c.node.kind === 'lookbehind' ? 'canvas.conditional.lookbehindWord' : 'canvas.conditional.lookaheadWord');
  return t('canvas.conditional.ifLookaroundMatches', { neg, dir });
}

/** Is this node a container whose Delete key unwraps it? */
export function isUnwrappable(node: RegexNode): boolean {
  return node.type === 'group' || node.type === 'lookaround' || node.type === 'choice' || node.type === 'class'
    || node.type === 'conditional';
}
