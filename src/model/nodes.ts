// Node constructors and ids. Ids are "n<counter>_<6 random chars>": the
// counter restarts with every page, so uniqueness across a reload (ids read
// back from the saved session) rests on the random part.
import type {
  AnchorKind, AnchorNode, BackReferenceNode, CharacterKind, CharacterNode, ChoiceNode, ClassNode, Condition,
  ConditionalNode, GroupKind, GroupNode, LookaroundKind, LookaroundNode, PosixNode, RangeNode, RegexModel, RegexNode,
  UnicodePropertyNode,
} from './types';

let idCounter = 0;

// The random part is six hex digits, the same as the head of a random UUID.
// Drawn from a refilled buffer: one UUID per node made parsing large patterns
// several times slower.
const POOL_IDS = 512;
let pool: Uint8Array | null = null;
let poolAt = POOL_IDS;

function randomPart(): string {
  const c = (globalThis as { crypto?: { getRandomValues?: (a: Uint8Array) => Uint8Array } }).crypto;
  if (!c || typeof c.getRandomValues !== 'function') return Math.random().toString(36).slice(2, 8).padEnd(6, '0');
  if (poolAt >= POOL_IDS || !pool) {
    pool = c.getRandomValues(new Uint8Array(POOL_IDS * 3));
    poolAt = 0;
  }
  const i = poolAt++ * 3;
  return ((pool[i] << 16) | (pool[i + 1] << 8) | pool[i + 2]).toString(16).padStart(6, '0');
}

export function createNodeId(): string {
  idCounter += 1;
  return `n${idCounter}_${randomPart()}`;
}

export function emptyModel(): RegexModel {
  return { body: [], flags: ['g'], flavor: 'javascript' };
}

export function makeCharacter(kind: CharacterKind, value: string, negated = false, originalText: string | null = null): CharacterNode {
  return { type: 'character', id: createNodeId(), quantifier: null, originalText, kind, value, negated };
}

export function makeGroup(kind: GroupKind, children: RegexNode[] = [], name = '', index = 0, originalText: string | null = null): GroupNode {
  return { type: 'group', id: createNodeId(), quantifier: null, originalText, kind, name, index, children };
}

export function makeChoice(branches: RegexNode[][] = [[], []], originalText: string | null = null): ChoiceNode {
  return { type: 'choice', id: createNodeId(), quantifier: null, originalText, branches };
}

export function makeAnchor(kind: AnchorKind, originalText: string | null = null): AnchorNode {
  return { type: 'anchor', id: createNodeId(), quantifier: null, originalText, kind };
}

export function makeLookaround(kind: LookaroundKind, negated: boolean, children: RegexNode[] = [], originalText: string | null = null): LookaroundNode {
  return { type: 'lookaround', id: createNodeId(), quantifier: null, originalText, kind, negated, children };
}

export function makeBackReference(ref: number | string, originalText: string | null = null): BackReferenceNode {
  return { type: 'backReference', id: createNodeId(), quantifier: null, originalText, ref };
}

export function makeConditional(condition: Condition, yesBranch: RegexNode[], noBranch?: RegexNode[], originalText: string | null = null): ConditionalNode {
  const node: ConditionalNode = { type: 'conditional', id: createNodeId(), quantifier: null, originalText, condition, yesBranch };
  if (noBranch !== undefined) node.noBranch = noBranch;
  return node;
}

export function makeClass(children: RegexNode[] = [], negated = false, originalText: string | null = null): ClassNode {
  return { type: 'class', id: createNodeId(), quantifier: null, originalText, negated, children };
}

export function makeRange(from: string, to: string, originalText: string | null = null): RangeNode {
  return { type: 'range', id: createNodeId(), quantifier: null, originalText, from, to };
}

export function makePosix(name: string, negated = false, originalText: string | null = null): PosixNode {
  return { type: 'posix', id: createNodeId(), quantifier: null, originalText, name, negated };
}

export function makeUnicodeProperty(
  name: string, negated = false, property: string | null = null, value: string | null = null, originalText: string | null = null,
): UnicodePropertyNode {
  return { type: 'unicodeProperty', id: createNodeId(), quantifier: null, originalText, name, negated, property, value };
}

/** What can be put before or after a node from its menu or the inspector. */
export const INSERTABLE_KINDS = ['literal', 'dot', 'digit', 'word', 'space', 'class', 'group'] as const;

/**
 * Whether a class can hold the node as a member: a range, a POSIX class, a
 * Unicode property or a character, but not the dot, which a class writes as
 * a plain dot, nor \X and \R, which match sequences. Groups, classes,
 * lookarounds and the rest would be written into the brackets as the
 * characters they are made of.
 */
export function classHolds(node: RegexNode): boolean {
  switch (node.type) {
    case 'range':
    case 'posix':
    case 'unicodeProperty':
      return true;
    case 'character':
      return node.kind === 'literal' || (node.kind === 'escape' && node.value !== 'X' && node.value !== 'R');
    default:
      return false;
  }
}

/** The kinds of `INSERTABLE_KINDS` that may stand beside a node in a class (`inClass`), or all. */
export function insertableKinds(inClass: boolean): readonly string[] {
  return inClass ? INSERTABLE_KINDS.filter((kind) => classHolds(makeInsertable(kind)!)) : INSERTABLE_KINDS;
}

/** A new node of one of `INSERTABLE_KINDS`: text to edit, a common escape, an empty class or group. */
export function makeInsertable(kind: string): RegexNode | null {
  switch (kind) {
    case 'literal': return makeCharacter('literal', 'text');
    case 'dot': return makeCharacter('dot', '.');
    case 'digit': return makeCharacter('escape', 'd');
    case 'word': return makeCharacter('escape', 'w');
    case 'space': return makeCharacter('escape', 's');
    case 'class': return makeClass();
    case 'group': return makeGroup('capturing');
    default: return null;
  }
}
