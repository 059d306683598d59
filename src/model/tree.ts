// Lookups over a node list. Every walk goes through childListsOf, so nodes
// inside a conditional's lookaround condition are found like any other.
import { createNodeId } from './nodes';
import type { NodeLocation, RegexNode } from './types';

// A node's quantifier is marked, hovered and listed apart from its node
// (the canvas badge, the coloured pattern's token, the breakdown's row)
// under an id of its own: the node's id and ":q".
const QUANTIFIER_SUFFIX = ':q';

export function quantifierId(nodeId: string): string {
  return nodeId + QUANTIFIER_SUFFIX;
}

export function isQuantifierId(id: string): boolean {
  return id.endsWith(QUANTIFIER_SUFFIX);
}

/** The node an id stands for: a quantifier's id stands for its node. */
export function quantifiedNodeId(id: string): string {
  return isQuantifierId(id) ? id.slice(0, -QUANTIFIER_SUFFIX.length) : id;
}

export function childListsOf(node: RegexNode): RegexNode[][] {
  switch (node.type) {
    case 'group':
    case 'lookaround':
    case 'class':
      return [node.children];
    case 'choice':
      return node.branches;
    case 'conditional': {
      // In the order they are written: a group in a look-around condition
      // opens, and is numbered, before the groups of the branches.
      const lists: RegexNode[][] = node.condition.kind === 'lookaround' ? [[node.condition.node]] : [];
      lists.push(node.yesBranch);
      if (node.noBranch) lists.push(node.noBranch);
      return lists;
    }
    default:
      return [];
  }
}

/** Pre-order: a node before its child lists. Returning false from visit stops the walk. */
export function walkNodes(
  list: RegexNode[],
  visit: (node: RegexNode, parent: RegexNode | null, index: number) => void | boolean,
  parent: RegexNode | null = null,
): boolean {
  for (let i = 0; i < list.length; i++) {
    const node = list[i];
    if (visit(node, parent, i) === false) return false;
    for (const child of childListsOf(node)) {
      if (!walkNodes(child, visit, node)) return false;
    }
  }
  return true;
}

/**
 * How many child lists the deepest node stands in below the top level: 0 for
 * a flat pattern, 2 for `((a))`. Walked with a stack of its own, so trees
 * nested as deep as the parser allows cost no call stack.
 */
export function nestingDepth(list: readonly RegexNode[]): number {
  let deepest = 0;
  const pending: [readonly RegexNode[], number][] = [[list, 0]];
  for (let next = pending.pop(); next; next = pending.pop()) {
    const [nodes, depth] = next;
    if (nodes.length > 0 && depth > deepest) deepest = depth;
    for (const node of nodes) for (const child of childListsOf(node)) pending.push([child, depth + 1]);
  }
  return deepest;
}

/** A deep copy of `node` with fresh ids for it and everything inside it. */
export function copyWithFreshIds(node: RegexNode): RegexNode {
  const copy = structuredClone(node);
  walkNodes([copy], (n) => {
    n.id = createNodeId();
  });
  return copy;
}

function locate(list: RegexNode[], id: string, parent: RegexNode | null, path: RegexNode[]): NodeLocation | null {
  for (let i = 0; i < list.length; i++) {
    const node = list[i];
    if (node.id === id) return { node, parent, list, index: i };
    path.push(node);
    for (const child of childListsOf(node)) {
      const found = locate(child, id, node, path);
      if (found) return found;
    }
    path.pop();
  }
  return null;
}

export function findNode(list: RegexNode[], id: string): NodeLocation | null {
  return locate(list, id, null, []);
}

export function listNodeIds(list: RegexNode[]): string[] {
  const ids: string[] = [];
  walkNodes(list, (n) => {
    ids.push(n.id);
  });
  return ids;
}

/** Ancestors of the node, outermost first, along with the location itself. */
export function ancestorsOf(list: RegexNode[], id: string): { ancestors: RegexNode[]; location: NodeLocation } | null {
  const path: RegexNode[] = [];
  const location = locate(list, id, null, path);
  return location ? { ancestors: path, location } : null;
}

export function forEachAncestor(list: RegexNode[], id: string, fn: (node: RegexNode) => void): void {
  const found = ancestorsOf(list, id);
  if (found) found.ancestors.forEach(fn);
}

export function clearOriginalText(list: RegexNode[], id: string): void {
  const found = ancestorsOf(list, id);
  if (!found) return;
  for (const a of found.ancestors) a.originalText = null;
  found.location.node.originalText = null;
}
