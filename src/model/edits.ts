// The tree edits behind the store's node actions. Each works in place on a
// working copy of the model (an immer draft in the store) and simply does
// nothing when the action is refused. An edit touches a field only when the
// value really differs and clears `originalText` only when something changed,
// so an action that changes nothing leaves the copy equal to the model and
// records no undo step.
import { filterFlags } from './flavors';
import { classHolds, makeCharacter, makeChoice, makeClass, makeGroup, makeLookaround } from './nodes';
import { findNode, forEachAncestor } from './tree';
import { classifyUnicodeProperty } from './unicodeProperty';
import type {
  AnchorKind, CharacterNode, ClassNode, GroupKind, LookaroundKind, NodeLocation, Quantifier, RegexModel, RegexNode,
} from './types';

const OUTSIDE_META = new Set('.[]{}()*+?|^$\\');
const CLASS_META = new Set(']\\^-[');

function copyNode<T>(node: T): T {
  return JSON.parse(JSON.stringify(node)) as T;
}

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Sets the fields that differ; true when anything changed. */
function assign(target: object, patch: Record<string, unknown>): boolean {
  const t = target as Record<string, unknown>;
  let changed = false;
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) continue;
    if (!sameValue(t[key], value)) {
      t[key] = value;
      changed = true;
    }
  }
  return changed;
}

function clearUp(body: RegexNode[], node: RegexNode): void {
  forEachAncestor(body, node.id, (a) => {
    if (a.originalText !== null) a.originalText = null;
  });
  if (node.originalText !== null) node.originalText = null;
}

function clearAncestors(body: RegexNode[], id: string): void {
  forEachAncestor(body, id, (a) => {
    if (a.originalText !== null) a.originalText = null;
  });
}

function locateAll(body: RegexNode[], ids: readonly string[]): NodeLocation[] | null {
  if (ids.length === 0) return null;
  const locs: NodeLocation[] = [];
  for (const id of ids) {
    const loc = findNode(body, id);
    if (!loc) return null;
    locs.push(loc);
  }
  const list = locs[0].list;
  if (locs.some((l) => l.list !== list)) return null;
  locs.sort((a, b) => a.index - b.index);
  for (let i = 1; i < locs.length; i++) if (locs[i].index !== locs[i - 1].index + 1) return null;
  return locs;
}

/** Whether `node` may stand in the list of `loc`: among a class's members, only what a class holds. */
function fitsBeside(loc: NodeLocation, node: RegexNode): boolean {
  return loc.parent?.type !== 'class' || classHolds(node);
}

function clamp(n: number, lo: number, hi: number): number {
  return Math.max(lo, Math.min(hi, Math.trunc(Number.isFinite(n) ? n : 0)));
}

/** Units of a literal value: a backslash pair stands for the character after it. */
function literalUnits(value: string): string[] {
  const units: string[] = [];
  for (let i = 0; i < value.length; ) {
    if (value[i] === '\\' && i + 1 < value.length) {
      const ch = String.fromCodePoint(value.codePointAt(i + 1)!);
      units.push(ch);
      i += 1 + ch.length;
    } else {
      const ch = String.fromCodePoint(value.codePointAt(i)!);
      units.push(ch);
      i += ch.length;
    }
  }
  return units;
}

/** A class member as it stands outside a class, meaning kept. */
function memberOutside(member: RegexNode): RegexNode {
  if (member.type !== 'character') return member;
  if (member.kind === 'literal') {
    let value = '';
    for (const ch of member.value) value += OUTSIDE_META.has(ch) ? '\\' + ch : ch;
    if (value === member.value) return member;
    return makeCharacter('literal', value, member.negated);
  }
  if (member.kind === 'escape' && member.value.length === 1) {
    const v = member.value;
    if ('DWS'.includes(v)) return makeCharacter('escape', v.toLowerCase(), true);
    if (v === 'b') return makeCharacter('escape', 'x08');
    if (!/[A-Za-z0-9]/.test(v)) return makeCharacter('literal', '\\' + v);
  }
  return member;
}

/** A literal's characters as class members, each still a literal there. */
function literalIntoClass(node: CharacterNode): RegexNode[] {
  return literalUnits(node.value).map((ch) =>
    CLASS_META.has(ch) ? makeCharacter('escape', ch) : makeCharacter('literal', ch, node.negated));
}

export const edits = {
  setFlags(model: RegexModel, flags: readonly string[]): void {
    if (!sameValue(model.flags, flags)) model.flags = [...flags];
  },

  toggleFlag(model: RegexModel, letter: string): void {
    const i = model.flags.indexOf(letter);
    if (i >= 0) model.flags.splice(i, 1);
    else model.flags.push(letter);
  },

  setFlavor(model: RegexModel, flavor: string): void {
    if (model.flavor !== flavor) model.flavor = flavor;
    const kept = filterFlags(model.flags, flavor);
    if (kept.length !== model.flags.length) model.flags = kept;
  },

  insertNodeBefore(model: RegexModel, id: string, node: RegexNode): void {
    const loc = findNode(model.body, id);
    if (!loc || !fitsBeside(loc, node)) return;
    const copy = copyNode(node);
    loc.list.splice(loc.index, 0, copy);
    clearAncestors(model.body, copy.id);
  },

  insertNodeAfter(model: RegexModel, id: string, node: RegexNode): void {
    const loc = findNode(model.body, id);
    if (!loc || !fitsBeside(loc, node)) return;
    const copy = copyNode(node);
    loc.list.splice(loc.index + 1, 0, copy);
    clearAncestors(model.body, copy.id);
  },

  insertNodeAt(model: RegexModel, parentId: string | null, index: number, node: RegexNode, branchIndex = 0): void {
    let list: RegexNode[];
    if (parentId === null) {
      list = model.body;
    } else {
      const loc = findNode(model.body, parentId);
      if (!loc) return;
      const parent = loc.node;
      if (parent.type === 'group' || parent.type === 'lookaround') list = parent.children;
      else if (parent.type === 'choice' && parent.branches.length > 0) list = parent.branches[clamp(branchIndex, 0, parent.branches.length - 1)];
      else return;
    }
    const copy = copyNode(node);
    list.splice(clamp(index, 0, list.length), 0, copy);
    clearAncestors(model.body, copy.id);
  },

  appendNode(model: RegexModel, node: RegexNode): void {
    model.body.push(copyNode(node));
  },

  removeNode(model: RegexModel, id: string): void {
    const loc = findNode(model.body, id);
    if (!loc) return;
    if (loc.parent) clearUp(model.body, loc.parent);
    loc.list.splice(loc.index, 1);
  },

  unwrapNode(model: RegexModel, id: string): void {
    const loc = findNode(model.body, id);
    if (!loc) return;
    const n = loc.node;
    let replacement: RegexNode[];
    switch (n.type) {
      case 'group':
      case 'lookaround':
        replacement = n.children;
        break;
      case 'class':
        // Members keep what they matched: `[.]` becomes `\.`, not a dot.
        replacement = n.children.filter((m) => m.type !== 'range' && m.type !== 'posix').map(memberOutside);
        break;
      case 'choice':
        replacement = n.branches.flat();
        break;
      case 'conditional':
        replacement = n.yesBranch;
        break;
      default:
        return;
    }
    if (loc.parent) clearUp(model.body, loc.parent);
    loc.list.splice(loc.index, 1, ...replacement);
  },

  wrapInGroup(model: RegexModel, ids: readonly string[], kind: GroupKind = 'capturing', name = ''): void {
    const locs = locateAll(model.body, ids);
    if (!locs) return;
    const list = locs[0].list;
    const group = makeGroup(kind, locs.map((l) => l.node), name);
    if (!fitsBeside(locs[0], group)) return;
    list.splice(locs[0].index, locs.length, group);
    clearAncestors(model.body, group.id);
  },

  wrapInLookaround(model: RegexModel, ids: readonly string[], kind: LookaroundKind, negated: boolean): void {
    const locs = locateAll(model.body, ids);
    if (!locs) return;
    const list = locs[0].list;
    const look = makeLookaround(kind, negated, locs.map((l) => l.node));
    if (!fitsBeside(locs[0], look)) return;
    list.splice(locs[0].index, locs.length, look);
    clearAncestors(model.body, look.id);
  },

  wrapInChoice(model: RegexModel, id: string): void {
    const loc = findNode(model.body, id);
    if (!loc) return;
    const n = loc.node;
    if (n.type === 'range' || n.type === 'posix') return;
    if (n.type === 'choice') {
      n.branches.push([]);
      clearUp(model.body, n);
      return;
    }
    const choice = makeChoice([[n], []]);
    if (!fitsBeside(loc, choice)) return;
    loc.list.splice(loc.index, 1, choice);
    clearAncestors(model.body, choice.id);
  },

  wrapInClass(model: RegexModel, id: string, negated = false): void {
    const loc = findNode(model.body, id);
    if (!loc) return;
    const n = loc.node;
    if (n.type === 'range' || n.type === 'posix') return;
    let cls: ClassNode;
    if (n.type === 'character' && n.kind === 'literal') {
      // Characters that are special inside a class are escaped there, so a
      // literal keeps matching itself and never turns into a range or negation.
      cls = makeClass(literalIntoClass(n), negated);
      if (n.quantifier) cls.quantifier = n.quantifier;
    } else {
      cls = makeClass([n], negated);
    }
    if (!fitsBeside(loc, cls)) return;
    loc.list.splice(loc.index, 1, cls);
    clearAncestors(model.body, cls.id);
  },

  setNodeQuantifier(model: RegexModel, id: string, quantifier: Quantifier | null): void {
    const loc = findNode(model.body, id);
    if (!loc) return;
    const n = loc.node;
    if (n.type === 'anchor' || n.type === 'lookaround') return;
    if (n.type === 'backReference' && n.mode === 'pattern' && n.ref === 0) return;
    if (sameValue(n.quantifier, quantifier)) return;
    n.quantifier = quantifier ? { ...quantifier } : null;
    clearUp(model.body, n);
  },

  toggleNodeLazy(model: RegexModel, id: string): void {
    const n = findNode(model.body, id)?.node;
    if (!n || !n.quantifier) return;
    n.quantifier.lazy = !n.quantifier.lazy;
    if (n.quantifier.lazy && n.quantifier.possessive) n.quantifier.possessive = false;
    clearUp(model.body, n);
  },

  toggleNodePossessive(model: RegexModel, id: string): void {
    const n = findNode(model.body, id)?.node;
    if (!n || !n.quantifier) return;
    n.quantifier.possessive = !n.quantifier.possessive;
    if (n.quantifier.possessive && n.quantifier.lazy) n.quantifier.lazy = false;
    clearUp(model.body, n);
  },

  updateCharNode(model: RegexModel, id: string, patch: { value?: string; negated?: boolean }): void {
    const loc = findNode(model.body, id);
    if (loc?.node.type !== 'character') return;
    const n = loc.node;
    if (patch.value && patch.value !== n.value && n.kind === 'literal' && loc.parent?.type === 'class') {
      // The value is a literal's text as it stands outside a class. A class
      // holds one character per member, with its own special characters
      // escaped, so the text becomes the members it spells. The last keeps
      // the id: an editor typing into the member stays with the typing.
      const members = literalIntoClass({ ...n, value: patch.value });
      members[members.length - 1].id = n.id;
      loc.list.splice(loc.index, 1, ...members);
      clearAncestors(model.body, n.id);
      return;
    }
    if (assign(n, { value: patch.value, negated: patch.negated })) clearUp(model.body, n);
  },

  updateGroupNode(model: RegexModel, id: string, patch: { kind?: GroupKind; name?: string; flagsOn?: string; flagsOff?: string }): void {
    const n = findNode(model.body, id)?.node;
    if (n?.type !== 'group') return;
    const kind = patch.kind ?? n.kind;
    const name = patch.name ?? n.name;
    if (kind === 'named' && name.trim() === '') return;
    let changed = assign(n, { kind: patch.kind, name: patch.name });
    for (const field of ['flagsOn', 'flagsOff'] as const) {
      const v = patch[field];
      if (v === undefined) continue;
      if (v === '') {
        if (field in n) {
          delete n[field];
          changed = true;
        }
      } else if (n[field] !== v) {
        n[field] = v;
        changed = true;
      }
    }
    if (changed) clearUp(model.body, n);
  },

  updateLookaroundNode(model: RegexModel, id: string, patch: { kind?: LookaroundKind; negated?: boolean }): void {
    const n = findNode(model.body, id)?.node;
    if (n?.type !== 'lookaround') return;
    if (assign(n, { kind: patch.kind, negated: patch.negated })) clearUp(model.body, n);
  },

  updateBackRefNode(model: RegexModel, id: string, ref: number | string, mode?: 'pattern'): void {
    const n = findNode(model.body, id)?.node;
    if (n?.type !== 'backReference') return;
    if (assign(n, { ref, mode })) clearUp(model.body, n);
  },

  updateAnchorNode(model: RegexModel, id: string, kind: AnchorKind): void {
    const n = findNode(model.body, id)?.node;
    if (n?.type !== 'anchor') return;
    if (assign(n, { kind })) clearUp(model.body, n);
  },

  updateRangeNode(model: RegexModel, id: string, patch: { from?: string; to?: string }): void {
    const n = findNode(model.body, id)?.node;
    if (n?.type !== 'range') return;
    if (assign(n, { from: patch.from, to: patch.to })) clearUp(model.body, n);
  },

  updatePosixNode(model: RegexModel, id: string, patch: { name?: string; negated?: boolean }): void {
    const n = findNode(model.body, id)?.node;
    if (n?.type !== 'posix') return;
    if (assign(n, { name: patch.name, negated: patch.negated })) clearUp(model.body, n);
  },

  updateUnicodePropertyNode(model: RegexModel, id: string, patch: { name?: string; negated?: boolean }): void {
    const n = findNode(model.body, id)?.node;
    if (n?.type !== 'unicodeProperty') return;
    const classified = patch.name !== undefined ? classifyUnicodeProperty(patch.name) : {};
    if (assign(n, { name: patch.name, negated: patch.negated, ...classified })) clearUp(model.body, n);
  },

  updateClassNode(model: RegexModel, id: string, patch: { negated?: boolean }): void {
    const n = findNode(model.body, id)?.node;
    if (n?.type !== 'class') return;
    if (assign(n, { negated: patch.negated })) clearUp(model.body, n);
  },

  replaceNodeById(model: RegexModel, id: string, node: RegexNode): void {
    const loc = findNode(model.body, id);
    if (!loc || !fitsBeside(loc, node)) return;
    if (sameValue(loc.node, node)) return;
    const copy = copyNode(node);
    copy.originalText = null;
    loc.list.splice(loc.index, 1, copy);
    clearAncestors(model.body, copy.id);
  },
};

export type ModelEdits = typeof edits;

