// The pattern as data. Everything here is plain JSON-able data: the saved
// session stores these records as they are, so field names and the string
// values of `type` and `kind` are a stored format.

export interface Quantifier {
  kind: '*' | '+' | '?' | 'range';
  min?: number;
  max?: number;
  lazy: boolean;
  possessive?: boolean;
}

export interface NodeAnnotation {
  label: string;
  aiGenerated: boolean;
}

interface NodeBase {
  id: string;
  quantifier: Quantifier | null;
  originalText: string | null;
  annotation?: NodeAnnotation;
}

export type CharacterKind = 'literal' | 'dot' | 'escape';
export interface CharacterNode extends NodeBase {
  type: 'character';
  kind: CharacterKind;
  value: string;
  negated: boolean;
  quoted?: boolean;
}

export type GroupKind = 'capturing' | 'nonCapturing' | 'named' | 'atomic' | 'branchReset' | 'balancing' | 'absent';
export interface GroupNode extends NodeBase {
  type: 'group';
  kind: GroupKind;
  name: string;
  index: number;
  children: RegexNode[];
  flagsOn?: string;
  flagsOff?: string;
}

export interface ChoiceNode extends NodeBase {
  type: 'choice';
  branches: RegexNode[][];
}

export type AnchorKind =
  | 'start' | 'end' | 'wordBoundary' | 'nonWordBoundary' | 'startOfString'
  | 'endOfString' | 'endOfStringOnly' | 'matchStart' | 'matchReset';
export interface AnchorNode extends NodeBase {
  type: 'anchor';
  kind: AnchorKind;
}

export type LookaroundKind = 'lookahead' | 'lookbehind';
export interface LookaroundNode extends NodeBase {
  type: 'lookaround';
  kind: LookaroundKind;
  negated: boolean;
  children: RegexNode[];
}

export interface BackReferenceNode extends NodeBase {
  type: 'backReference';
  ref: number | string;
  mode?: 'pattern';
}

export type Condition =
  | { kind: 'groupRef'; ref: number | string; nameSyntax?: 'angleBracket' | 'bare' }
  | { kind: 'recursion'; ref: number | string | null }
  | { kind: 'lookaround'; node: LookaroundNode };

export interface ConditionalNode extends NodeBase {
  type: 'conditional';
  condition: Condition;
  yesBranch: RegexNode[];
  noBranch?: RegexNode[];
}

export interface ClassNode extends NodeBase {
  type: 'class';
  negated: boolean;
  children: RegexNode[];
}

export interface RangeNode extends NodeBase {
  type: 'range';
  from: string;
  to: string;
}

export interface PosixNode extends NodeBase {
  type: 'posix';
  name: string;
  negated: boolean;
}

export interface UnicodePropertyNode extends NodeBase {
  type: 'unicodeProperty';
  name: string;
  negated: boolean;
  property: string | null;
  value: string | null;
}

export type RegexNode =
  | CharacterNode | GroupNode | ChoiceNode | AnchorNode | LookaroundNode | BackReferenceNode
  | ConditionalNode | ClassNode | RangeNode | PosixNode | UnicodePropertyNode;

export type NodeType = RegexNode['type'];

export const NODE_TYPES: readonly NodeType[] = [
  'character', 'group', 'choice', 'anchor', 'lookaround', 'backReference',
  'conditional', 'class', 'range', 'posix', 'unicodeProperty',
];

export interface RegexModel {
  body: RegexNode[];
  flags: string[];
  flavor: string;
  unclosedCount?: number;
  originalText?: string | null;
}

export interface NodeLocation {
  node: RegexNode;
  parent: RegexNode | null;
  list: RegexNode[];
  index: number;
}
