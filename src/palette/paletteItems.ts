// The palette's construct items and the node each one creates. The flavour
// lists name where a construct is understood; an item without a list is
// offered for every flavour.
import {
  makeAnchor, makeBackReference, makeCharacter, makeChoice, makeClass, makeConditional, makeGroup, makeLookaround,
  makePosix, makeRange, makeUnicodeProperty,
} from '../model/nodes';
import type { AnchorKind, RegexNode } from '../model/types';

export type PaletteItemType =
  | 'literal' | 'dot' | 'word' | 'digit' | 'space' | 'tab' | 'newline' | 'lineBreak' | 'class' | 'range'
  | 'posixClass' | 'unicodeProp' | 'classIntersection' | 'grapheme' | 'anchor' | 'group' | 'lookaround' | 'choice'
  | 'backref' | 'conditional' | 'subroutine';

export type PaletteCategory = 'characters' | 'anchors' | 'groups' | 'lookarounds' | 'advanced';

export interface PaletteItem {
  type: PaletteItemType;
  kind?: string;
  val?: string;
  /** Catalog key stem: ui.palette.<key>.label / .desc */
  key: string;
  label: string;
  mono: string;
  desc: string;
  category: PaletteCategory;
  flavors?: readonly string[];
}

const J = ['scala', 'kotlin', 'groovy', 'clojure'];
const U = ['php', 'perl', 'java', 'ruby', 'elixir', ...J];
const L = ['javascript', 'typescript', 'php', 'perl', 'ruby', 'python', 'java', 'csharp', 'rust', 'elixir', 'r', ...J];

type Row = [PaletteCategory, PaletteItemType, string | undefined, string | undefined, string, string, string, readonly string[] | undefined];

// category, type, kind, val, catalog key, English label, mono, flavours
const ROWS: Row[] = [
  ['characters', 'literal', undefined, undefined, 'literal', 'Text', 'abc', undefined],
  ['characters', 'dot', undefined, undefined, 'dot', 'Any Character', '.', undefined],
  ['characters', 'word', undefined, undefined, 'word', 'Word', '\\w', undefined],
  ['characters', 'digit', undefined, undefined, 'digit', 'Digit', '\\d', undefined],
  ['characters', 'space', undefined, undefined, 'space', 'Whitespace', '\\s', undefined],
  ['characters', 'tab', undefined, undefined, 'tab', 'Tab', '\\t', undefined],
  ['characters', 'newline', undefined, undefined, 'newline', 'Newline', '\\n', undefined],
  ['characters', 'lineBreak', undefined, undefined, 'lineBreak', 'Line Break', '\\R', U],
  ['characters', 'class', undefined, undefined, 'class', 'Custom Class', '[…]', undefined],
  ['characters', 'range', undefined, undefined, 'range', 'Range', 'a–z', undefined],
  ['characters', 'posixClass', undefined, undefined, 'posixClass', 'POSIX', '[:…:]', ['php', 'perl', 'java', 'ruby', 'rust', 'elixir', 'r', ...J]],
  ['characters', 'unicodeProp', undefined, undefined, 'unicodeProp', 'Unicode', '\\p{…}',
    ['javascript', 'typescript', 'php', 'perl', 'java', 'ruby', 'csharp', 'rust', 'go', 'elixir', 'r', ...J]],
  ['characters', 'classIntersection', undefined, undefined, 'classIntersection', 'Intersection', '[a-z&&…]', ['java', 'ruby', 'rust', ...J]],
  ['characters', 'grapheme', undefined, undefined, 'grapheme', 'Grapheme', '\\X', U],
  ['anchors', 'anchor', undefined, '^', 'anchor.start', 'Start', '^', undefined],
  ['anchors', 'anchor', undefined, '$', 'anchor.end', 'End', '$', undefined],
  ['anchors', 'anchor', undefined, '\\b', 'anchor.boundary', 'Boundary', '\\b', undefined],
  ['anchors', 'anchor', undefined, '\\A', 'anchor.strStart', 'Str Start', '\\A',
    ['php', 'perl', 'ruby', 'python', 'java', 'go', 'csharp', 'rust', 'elixir', 'r', ...J]],
  ['anchors', 'anchor', undefined, '\\Z', 'anchor.strEnd', 'Str End', '\\Z', ['php', 'perl', 'ruby', 'java', 'csharp', 'elixir', 'r', ...J]],
  ['anchors', 'anchor', undefined, '\\z', 'anchor.strEndAbsolute', 'Str End $', '\\z',
    ['php', 'perl', 'ruby', 'java', 'csharp', 'go', 'rust', 'elixir', 'r', ...J]],
  ['anchors', 'anchor', undefined, '\\K', 'anchor.matchReset', 'Match Reset', '\\K', ['php', 'perl', 'ruby', 'elixir']],
  ['anchors', 'anchor', undefined, '\\G', 'anchor.matchStart', 'Match Start', '\\G', ['php', 'perl', 'ruby', 'java', 'csharp', 'elixir', ...J]],
  ['groups', 'group', undefined, undefined, 'group', 'Group', '(…)', undefined],
  ['groups', 'group', 'scoped', undefined, 'group.scoped', 'Scoped Flags', '(?i:…)',
    ['php', 'perl', 'java', 'ruby', 'python', 'csharp', 'rust', 'elixir', ...J]],
  ['groups', 'group', 'atomic', undefined, 'group.atomic', 'Atomic Group', '(?>…)',
    ['php', 'perl', 'java', 'ruby', 'csharp', 'python', 'rust', 'elixir', ...J]],
  ['groups', 'group', 'branchReset', undefined, 'group.branchReset', 'Branch Reset', '(?|…)', ['php', 'perl', 'ruby', 'elixir']],
  ['groups', 'group', 'balancing', undefined, 'group.balancing', 'Balancing', '(?<-n>)', ['csharp']],
  ['lookarounds', 'lookaround', undefined, 'lookahead', 'lookaround.lookahead', 'Lookahead', '(?=)', L],
  ['lookarounds', 'lookaround', undefined, 'lookbehind', 'lookaround.lookbehind', 'Lookbehind', '(?<=)', L],
  ['advanced', 'choice', undefined, undefined, 'choice', 'Alternation', 'A|B', undefined],
  ['advanced', 'backref', undefined, undefined, 'backref', 'Back-reference', '\\1', L],
  ['advanced', 'conditional', undefined, undefined, 'conditional', 'Conditional', '(?(…))', ['php', 'perl', 'ruby', 'python', 'csharp', 'elixir']],
  ['advanced', 'subroutine', undefined, undefined, 'subroutine', 'Subroutine', '(?&n)', ['php', 'perl', 'ruby', 'elixir']],
];

export const PALETTE_ITEMS: readonly PaletteItem[] = ROWS.map(([category, type, kind, val, key, label, mono, flavors]) => {
  const item: PaletteItem = { type, key, label, mono, desc: '', category };
  if (kind !== undefined) item.kind = kind;
  if (val !== undefined) item.val = val;
  if (flavors !== undefined) item.flavors = flavors;
  return item;
});

export const PALETTE_CATEGORIES: readonly PaletteCategory[] = ['characters', 'anchors', 'groups', 'lookarounds', 'advanced'];

export function offeredFor(item: PaletteItem, flavor: string): boolean {
  return !item.flavors || item.flavors.includes(flavor);
}

const ANCHOR_BY_VAL: Record<string, AnchorKind> = {
  '^': 'start', $: 'end', '\\b': 'wordBoundary', '\\B': 'nonWordBoundary', '\\A': 'startOfString',
  '\\Z': 'endOfString', '\\z': 'endOfStringOnly', '\\K': 'matchReset', '\\G': 'matchStart',
};

/** A fresh node for the item: new id, no quantifier. */
export function nodeForPaletteItem(item: Pick<PaletteItem, 'type' | 'kind' | 'val'>): RegexNode {
  switch (item.type) {
    case 'literal': return makeCharacter('literal', 'text');
    case 'dot': return makeCharacter('dot', '.');
    case 'word': return makeCharacter('escape', 'w');
    case 'digit': return makeCharacter('escape', 'd');
    case 'space': return makeCharacter('escape', 's');
    case 'tab': return makeCharacter('escape', 't');
    case 'newline': return makeCharacter('escape', 'n');
    case 'grapheme': return makeCharacter('escape', 'X');
    case 'lineBreak': return makeCharacter('escape', 'R');
    case 'class': return makeClass([], false);
    case 'range': return makeRange('a', 'z');
    case 'posixClass': return makeClass([makePosix('alpha')], false);
    case 'unicodeProp': return makeUnicodeProperty('L', false, 'General_Category', 'L');
    case 'classIntersection': return makeClass([makeRange('a', 'z'), makeCharacter('literal', '&&[^aeiou]')], false);
    case 'anchor': return makeAnchor(ANCHOR_BY_VAL[item.val ?? '^'] ?? 'start');
    case 'group':
      switch (item.kind) {
        case 'atomic': return makeGroup('atomic');
        case 'branchReset': return makeGroup('branchReset', [makeChoice([[], []])]);
        case 'scoped': {
          const g = makeGroup('nonCapturing');
          g.flagsOn = 'i';
          return g;
        }
        case 'balancing': return makeGroup('balancing', [], 'n');
        default: return makeGroup('capturing');
      }
    case 'choice': return makeChoice([[], []]);
    case 'lookaround': return makeLookaround(item.val === 'lookbehind' ? 'lookbehind' : 'lookahead', false);
    case 'backref': return makeBackReference(1);
    case 'subroutine': {
      const b = makeBackReference('name');
      b.mode = 'pattern';
      return b;
    }
    case 'conditional': return makeConditional({ kind: 'groupRef', ref: 1 }, [], []);
  }
}
