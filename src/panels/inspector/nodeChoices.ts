// The constructs the type picker offers, the node each creates, which
// flavours offer it, and how a node is turned into another construct.
import {
  makeAnchor, makeBackReference, makeCharacter, makeChoice, makeClass, makeGroup, makeLookaround, makeRange,
} from '../../model/nodes';
import type { AnchorKind, RegexNode } from '../../model/types';

export type ChoiceGroup = 'characters' | 'anchors' | 'groups' | 'lookarounds' | 'advanced';

export interface Choice {
  key: string;
  group: ChoiceGroup;
  make: () => RegexNode;
  flavors?: readonly string[];
}

const list = (text: string) => text.split(' ');
const ESC4 = list('php perl java ruby');

function negatedEscape(value: string): RegexNode {
  return makeCharacter('escape', value, true);
}
function scopedGroup(): RegexNode {
  const group = makeGroup('nonCapturing');
  group.flagsOn = 'i';
  return group;
}
function subroutine(): RegexNode {
  const node = makeBackReference('name');
  node.mode = 'pattern';
  return node;
}

export const CHOICES: readonly Choice[] = [
  { key: 'literal', group: 'characters', make: () => makeCharacter('literal', 'text') },
  { key: 'dot', group: 'characters', make: () => makeCharacter('dot', '.') },
  { key: 'word', group: 'characters', make: () => makeCharacter('escape', 'w') },
  { key: 'nonword', group: 'characters', make: () => negatedEscape('w') },
  { key: 'digit', group: 'characters', make: () => makeCharacter('escape', 'd') },
  { key: 'nondigit', group: 'characters', make: () => negatedEscape('d') },
  { key: 'space', group: 'characters', make: () => makeCharacter('escape', 's') },
  { key: 'nonspace', group: 'characters', make: () => negatedEscape('s') },
  { key: 'class', group: 'characters', make: () => makeClass([makeRange('a', 'z')]) },
  { key: 'grapheme', group: 'characters', make: () => makeCharacter('escape', 'X'), flavors: ESC4 },
  { key: 'linebreak', group: 'characters', make: () => makeCharacter('escape', 'R'), flavors: ESC4 },
  {
    key: 'unicodeProp', group: 'characters', make: () => makeCharacter('escape', 'p{L}'),
    flavors: list('javascript typescript php perl python java ruby csharp rust'),
  },
  { key: 'anchorStart', group: 'anchors', make: () => makeAnchor('start') },
  { key: 'anchorEnd', group: 'anchors', make: () => makeAnchor('end') },
  { key: 'anchorBoundary', group: 'anchors', make: () => makeAnchor('wordBoundary') },
  {
    key: 'anchorNonBoundary', group: 'anchors', make: () => makeAnchor('nonWordBoundary'),
    flavors: list('javascript typescript php perl ruby python java go csharp rust'),
  },
  { key: 'anchorStartOfString', group: 'anchors', make: () => makeAnchor('startOfString'), flavors: list('php perl ruby python java go csharp rust') },
  { key: 'anchorEndOfString', group: 'anchors', make: () => makeAnchor('endOfString'), flavors: list('php perl ruby python java go csharp rust') },
  { key: 'anchorEndOfStringOnly', group: 'anchors', make: () => makeAnchor('endOfStringOnly'), flavors: list('php perl ruby java csharp rust') },
  { key: 'anchorMatchStart', group: 'anchors', make: () => makeAnchor('matchStart'), flavors: list('php perl ruby python java csharp rust') },
  { key: 'anchorMatchReset', group: 'anchors', make: () => makeAnchor('matchReset'), flavors: ESC4 },
  { key: 'group', group: 'groups', make: () => makeGroup('capturing') },
  { key: 'groupNc', group: 'groups', make: () => makeGroup('nonCapturing') },
  { key: 'groupNamed', group: 'groups', make: () => makeGroup('named', [], 'name') },
  { key: 'groupAtomic', group: 'groups', make: () => makeGroup('atomic'), flavors: list('php perl java ruby csharp python') },
  { key: 'groupBranchReset', group: 'groups', make: () => makeGroup('branchReset', [makeChoice([[]])]), flavors: list('php perl ruby') },
  { key: 'groupBalancing', group: 'groups', make: () => makeGroup('balancing', [], 'n'), flavors: ['csharp'] },
  { key: 'groupScopedFlags', group: 'groups', make: scopedGroup, flavors: list('php perl java ruby python csharp rust') },
  { key: 'lookahead', group: 'lookarounds', make: () => makeLookaround('lookahead', false) },
  { key: 'lookaheadNeg', group: 'lookarounds', make: () => makeLookaround('lookahead', true) },
  { key: 'lookbehind', group: 'lookarounds', make: () => makeLookaround('lookbehind', false) },
  { key: 'lookbehindNeg', group: 'lookarounds', make: () => makeLookaround('lookbehind', true) },
  { key: 'choice', group: 'advanced', make: () => makeChoice([[], []]) },
  { key: 'backref', group: 'advanced', make: () => makeBackReference(1) },
  { key: 'subroutine', group: 'advanced', make: subroutine, flavors: list('php perl ruby') },
];

export const CHOICE_GROUPS: readonly ChoiceGroup[] = ['characters', 'anchors', 'groups', 'lookarounds', 'advanced'];

export function choicesFor(flavor: string): Choice[] {
  return CHOICES.filter((c) => !c.flavors || c.flavors.includes(flavor));
}

const ANCHOR_CHOICES: Record<AnchorKind, string> = {
  start: 'anchorStart', end: 'anchorEnd', wordBoundary: 'anchorBoundary', nonWordBoundary: 'anchorNonBoundary',
  startOfString: 'anchorStartOfString', endOfString: 'anchorEndOfString', endOfStringOnly: 'anchorEndOfStringOnly',
  matchStart: 'anchorMatchStart', matchReset: 'anchorMatchReset',
};

/** The choice a node currently is; null for ranges, POSIX classes and conditionals. */
export function currentChoice(node: RegexNode): string | null {
  switch (node.type) {
    case 'character': {
      if (node.kind === 'literal') return 'literal';
      if (node.kind === 'dot') return 'dot';
      const v = node.value;
      if (/^[pP]\{/.test(v)) return 'unicodeProp';
      if (v === 'w') return node.negated ? 'nonword' : 'word';
      if (v === 'd') return node.negated ? 'nondigit' : 'digit';
      if (v === 's') return node.negated ? 'nonspace' : 'space';
      if (v === 'X') return 'grapheme';
      if (v === 'R') return 'linebreak';
      return 'literal';
    }
    case 'anchor': return ANCHOR_CHOICES[node.kind] ?? 'anchorStart';
    case 'group':
      switch (node.kind) {
        case 'nonCapturing': return node.flagsOn || node.flagsOff ? 'groupScopedFlags' : 'groupNc';
        case 'named': return 'groupNamed';
        case 'atomic': return 'groupAtomic';
        case 'branchReset': return 'groupBranchReset';
        case 'balancing': return 'groupBalancing';
        default: return 'group';
      }
    case 'lookaround':
      return node.kind === 'lookahead' ? (node.negated ? 'lookaheadNeg' : 'lookahead') : node.negated ? 'lookbehindNeg' : 'lookbehind';
    case 'choice': return 'choice';
    case 'backReference': return node.mode === 'pattern' ? 'subroutine' : 'backref';
    case 'class': return 'class';
    case 'unicodeProperty': return 'unicodeProp';
    default: return null;
  }
}

/** The new node for a picked choice, with the old node's content, reference and quantifier carried over. */
export function convertNode(old: RegexNode, key: string): RegexNode | null {
  const choice = CHOICES.find((c) => c.key === key);
  if (!choice) return null;
  const next = choice.make();
  let content: RegexNode[];
  if (old.type === 'group' || old.type === 'lookaround' || old.type === 'class') content = old.children;
  else if (old.type === 'choice') content = old.branches.flat();
  else content = [{ ...old, quantifier: null }];
  content = structuredClone(content);
  if (content.length > 0) {
    if (next.type === 'group' || next.type === 'lookaround' || next.type === 'class') next.children = content;
    else if (next.type === 'choice') next.branches = [content, []];
  }
  if (old.type === 'backReference' && next.type === 'backReference') next.ref = old.ref;
  if (old.quantifier) next.quantifier = { ...old.quantifier };
  return next;
}
