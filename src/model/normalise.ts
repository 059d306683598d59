// The two normalisations every tree gets before it becomes current: class
// literals split to one code point each, and capture numbers in opening order.
// Both work in place (on plain data or on an immer draft) and leave an already
// normal tree untouched, so running them on a current tree is no change.
import { makeCharacter } from './nodes';
import { childListsOf } from './tree';
import type { RegexNode } from './types';

function splitList(list: RegexNode[]): void {
  for (const node of list) {
    if (node.type === 'class') {
      const members = node.children;
      // Only rebuild when a member holds more than one code point: a single
      // astral character is two UTF-16 units but must keep its node and id.
      if (members.some((m) => m.type === 'character' && m.kind === 'literal' && [...m.value].length > 1)) {
        const next: RegexNode[] = [];
        for (const m of members) {
          if (m.type === 'character' && m.kind === 'literal' && [...m.value].length > 1) {
            for (const cp of m.value) next.push(makeCharacter('literal', cp, m.negated));
          } else {
            next.push(m);
          }
        }
        node.children = next;
      }
    }
    for (const child of childListsOf(node)) splitList(child);
  }
}

export function splitClassLiterals(list: RegexNode[]): void {
  splitList(list);
}

export function renumberGroups(list: RegexNode[]): void {
  let counter = 0;
  const visit = (nodes: RegexNode[]): void => {
    for (const node of nodes) {
      if (node.type === 'group') {
        if (node.kind === 'capturing' || node.kind === 'named') {
          counter += 1;
          if (node.index !== counter) node.index = counter;
        } else if (node.index !== 0) {
          node.index = 0;
        }
      }
      for (const child of childListsOf(node)) visit(child);
    }
  };
  visit(list);
}

export function normaliseTree(list: RegexNode[]): RegexNode[] {
  splitClassLiterals(list);
  renumberGroups(list);
  return list;
}
